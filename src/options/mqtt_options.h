#pragma once

#include <string>

#include "base/mqtt_settings.h"

namespace orvane {

// The MQTT page edits [Mqtt] as ReadMqttSettings() gives it; the values shown are texts as typed.

// The values as they are stored: texts without surrounding blanks (the password as typed) and the
// client id in the form brokers accept.
MqttSettings StoredMqttSettings(const MqttSettings& shown);

// Whether saving would store anything other than what was loaded.
bool MqttChanged(const MqttSettings& loaded, const MqttSettings& shown);

struct MqttProblem {
  enum Field { kNone, kUrl, kCaFile, kTopic, kDiscovery };
  Field field = kNone;
  std::string message;
};
// Checked only when something changed and the link is on, since a switched-off link is never
// started: the broker address, a CA file (absolute, a readable file), the topic and a discovery
// prefix (empty turns discovery off).
MqttProblem ValidateMqtt(const MqttSettings& loaded, const MqttSettings& shown);

// Writes every key when something changed. The service reads [Mqtt] only when it starts: a change
// asks for its restart while the link is on before or after it. False with `error` when a write
// failed (keys written before it stay).
bool SaveMqtt(const MqttSettings& loaded, const MqttSettings& shown, bool& restartNeeded,
              std::string& error);

}  // namespace orvane
