#include "options/mqtt_options.h"

#include <unistd.h>

#include <filesystem>

#include "base/l10n.h"
#include "options/connection_options.h"

namespace orvane {

namespace {

// A file the service can open: an absolute path (the service does not share the panel's working
// folder) to a regular file that can be read.
bool ReadableFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::path(path).is_absolute() && std::filesystem::is_regular_file(path, ec) &&
         access(path.c_str(), R_OK) == 0;
}

}  // namespace

MqttSettings StoredMqttSettings(const MqttSettings& shown) {
  MqttSettings s = shown;
  for (std::string* text : {&s.url, &s.caFile, &s.user, &s.topic, &s.discovery, &s.clientId})
    *text = TrimmedText(*text);
  if (!s.clientId.empty()) s.clientId = MqttClientIdFrom(s.clientId);
  return s;
}

bool MqttChanged(const MqttSettings& loaded, const MqttSettings& shown) {
  return StoredMqttSettings(loaded) != StoredMqttSettings(shown);
}

MqttProblem ValidateMqtt(const MqttSettings& loaded, const MqttSettings& shown) {
  if (!shown.enabled || !MqttChanged(loaded, shown)) return {};
  const MqttSettings s = StoredMqttSettings(shown);
  // The reasons of the checks come in English; the key before them says what to do.
  auto problem = [](MqttProblem::Field field, const char* key, const std::string& reason) {
    return MqttProblem{field, Text(key) + (reason.empty() ? "" : "\n(" + reason + ")")};
  };
  const MqttSettingsProblem found = CheckMqttSettings(s);
  if (found.field == MqttSettingsProblem::kUrl)
    return problem(MqttProblem::kUrl, "mqtt_urlBad", found.reason);
  if (!s.caFile.empty() && !ReadableFile(s.caFile))
    return problem(MqttProblem::kCaFile, "mqtt_caFileBad", {});
  if (found.field == MqttSettingsProblem::kTopic)
    return problem(MqttProblem::kTopic, "mqtt_topicBad", found.reason);
  if (found.field == MqttSettingsProblem::kDiscovery)
    return problem(MqttProblem::kDiscovery, "mqtt_discoveryBad", found.reason);
  return {};
}

bool SaveMqtt(const MqttSettings& loaded, const MqttSettings& shown, bool& restartNeeded,
              std::string& error) {
  restartNeeded = false;
  if (!MqttChanged(loaded, shown)) return true;
  const std::string failure = WriteMqttSettings(StoredMqttSettings(shown));
  if (!failure.empty()) {
    error = Text("set_9") + "\n" + failure;
    return false;
  }
  restartNeeded = loaded.enabled || shown.enabled;
  return true;
}

}  // namespace orvane
