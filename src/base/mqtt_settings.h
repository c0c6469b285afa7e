#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The broker address of [Mqtt] Url: mqtt://host[:port] (plain, 1883 by default) or
// mqtts://host[:port] (TLS, 8883 by default). An IPv6 host is written in brackets and kept without.
struct MqttBrokerAddress {
  bool tls = false;
  std::string host;
  int port = 1883;
};

// The address, or nothing with `error` when the text is not one: another scheme, no host, a port
// outside 1..65535, or a user, path (but "/"), query or fragment.
std::optional<MqttBrokerAddress> ParseMqttBrokerAddress(std::string_view text,
                                                        std::string* error = nullptr);

// The [Mqtt] section as the service reads it at its start and the panel's page edits it.
struct MqttSettings {
  bool enabled = false;
  std::string url;
  std::string caFile;
  std::string user;
  std::string password;  // plain; stored under the stored-secret encoding
  std::string topic;
  std::string discovery;  // empty: no discovery
  std::string clientId;   // empty: DefaultMqttClientId()

  bool operator==(const MqttSettings&) const = default;
};
MqttSettings ReadMqttSettings();
// Writes every key; an error text, empty on success (keys written before a failure stay).
std::string WriteMqttSettings(const MqttSettings& settings);

// Why a base topic or discovery prefix cannot be used (empty when it can): it holds a wildcard
// (+ or #), a control character, an empty level (the empty text included), or more than 200 bytes.
std::string MqttTopicProblem(std::string_view topic);

// The first of the broker address, the topic and the discovery prefix (when not empty) that the
// service cannot use, with the reason; kNone when all three can be used.
struct MqttSettingsProblem {
  enum Field { kNone, kUrl, kTopic, kDiscovery };
  Field field = kNone;
  std::string reason;
};
MqttSettingsProblem CheckMqttSettings(const MqttSettings& settings);

// A client id MQTT brokers accept: letters, digits, '-' and '_' (anything else becomes '-'), at
// most 23 characters, never empty.
std::string MqttClientIdFrom(std::string_view text);
// "orvane-" and the computer's name, as a client id.
std::string DefaultMqttClientId();

}  // namespace orvane
