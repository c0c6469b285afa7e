/*
 * Validates and stores the MQTT settings. ParseMqttBrokerAddress and MqttTopicProblem each check a
 * single value, and CheckMqttSettings applies them in order to a whole MqttSettings.
 * ReadMqttSettings and WriteMqttSettings move the section to and from the settings store, decoding
 * and encoding the password. Client ids are made from free text or from the host name.
 */
#include "base/mqtt_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "base/stored_secret.h"
#include "base/web_address.h"

namespace orvane {
namespace {

// The reason is set only when the caller asked for one, and the empty result lets callers return
// this call directly.
std::optional<MqttBrokerAddress> Refuse(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<MqttBrokerAddress> ParseMqttBrokerAddress(std::string_view text, std::string* error) {
  const std::string address(text);
  const std::string scheme = AddressScheme(address);
  if (scheme != "mqtt" && scheme != "mqtts")
    return Refuse(error, "the address must begin with mqtt:// or mqtts://");
  // Rejecting '@', '?' and '#' in the raw text refuses user names, queries and fragments before
  // the address is split.
  if (address.find_first_of(" \t\r\n#?@") != std::string::npos)
    return Refuse(error, "the address holds characters a broker address cannot have");
  const auto parts = SplitWebAddress(address);
  if (!parts) return Refuse(error, "the address is not a valid address");
  if (!parts->HostAndPortOnly())
    return Refuse(error, "the address must be mqtt://host or mqtts://host with at most a port");
  MqttBrokerAddress broker;
  broker.tls = scheme == "mqtts";
  broker.host = parts->host;
  // For example, "[::1]" is kept as "::1". "[]" is too short to strip and stays as it is.
  if (broker.host.size() > 2 && broker.host.front() == '[' && broker.host.back() == ']')
    broker.host = broker.host.substr(1, broker.host.size() - 2);
  const std::string& port = parts->port;
  broker.port = broker.tls ? 8883 : 1883;
  if (!port.empty()) {
    const long value = std::strtol(port.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) return Refuse(error, "the port must be 1 to 65535");
    broker.port = static_cast<int>(value);
  }
  return broker;
}

MqttSettings ReadMqttSettings() {
  MqttSettings s;
  s.enabled = ReadSetting(cfg::kMqttEnabled);
  s.url = ReadSetting(cfg::kMqttUrl);
  s.caFile = ReadSetting(cfg::kMqttCaFile);
  s.user = ReadSetting(cfg::kMqttUser);
  s.password = DecodeStoredSecret(ReadSetting(cfg::kMqttPassword));
  s.topic = ReadSetting(cfg::kMqttTopic);
  s.discovery = ReadSetting(cfg::kMqttDiscovery);
  s.clientId = ReadSetting(cfg::kMqttClientId);
  return s;
}

std::string WriteMqttSettings(const MqttSettings& s) {
  std::string error = WriteSetting(cfg::kMqttEnabled, s.enabled);
  if (error.empty()) error = WriteSetting(cfg::kMqttUrl, s.url);
  if (error.empty()) error = WriteSetting(cfg::kMqttCaFile, s.caFile);
  if (error.empty()) error = WriteSetting(cfg::kMqttUser, s.user);
  // An empty password is written as an empty value rather than being encoded.
  if (error.empty())
    error = WriteSetting(cfg::kMqttPassword,
                         s.password.empty() ? std::string() : EncodeStoredSecret(s.password));
  if (error.empty()) error = WriteSetting(cfg::kMqttTopic, s.topic);
  if (error.empty()) error = WriteSetting(cfg::kMqttDiscovery, s.discovery);
  if (error.empty()) error = WriteSetting(cfg::kMqttClientId, s.clientId);
  return error;
}

std::string MqttTopicProblem(std::string_view topic) {
  if (topic.size() > 200) return "a topic of more than 200 bytes";
  if (topic.find_first_of("+#") != std::string_view::npos) return "a topic with + or #";
  if (std::any_of(topic.begin(), topic.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return "a topic with a control character";
  size_t start = 0;
  while (true) {
    const size_t end = topic.find('/', start);
    // Each level, from start to the next '/', must hold at least one character. So "", "a//b",
    // "/a" and "a/" all fail here.
    if ((end == std::string_view::npos ? topic.size() : end) == start)
      return "an empty topic level";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

MqttSettingsProblem CheckMqttSettings(const MqttSettings& settings) {
  std::string reason;
  // The checks stop at the first field that fails, so only one reason is reported.
  if (!ParseMqttBrokerAddress(settings.url, &reason)) return {MqttSettingsProblem::kUrl, reason};
  reason = MqttTopicProblem(settings.topic);
  if (!reason.empty()) return {MqttSettingsProblem::kTopic, reason};
  // An empty discovery prefix means no discovery, so it is not checked.
  if (!settings.discovery.empty()) {
    reason = MqttTopicProblem(settings.discovery);
    if (!reason.empty()) return {MqttSettingsProblem::kDiscovery, reason};
  }
  return {};
}

std::string MqttClientIdFrom(std::string_view text) {
  std::string id;
  for (const char c : text) {
    // The id is capped at 23 characters, the length MQTT brokers must accept; longer text is cut.
    if (id.size() == 23) break;
    // For example, "orvane-my.host" becomes "orvane-my-host".
    id += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '-';
  }
  // Empty text yields "orvane", so the id is never empty.
  return id.empty() ? "orvane" : id;
}

std::string DefaultMqttClientId() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the zeroed buffer keeps a final zero even when the name is cut. On
  // failure the name is dropped and the id becomes "orvane-".
  if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  return MqttClientIdFrom(std::string("orvane-") + name);
}

}  // namespace orvane
