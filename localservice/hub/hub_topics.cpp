/*
 * Builds the MQTT names and messages of the hub bridge. TopicLevel escapes names into single topic
 * levels, and CameraKey makes discovery ids from a name and its SHA-256. ParseHubCommand splits a
 * command topic back into the escaped camera level and the action. The discovery functions merge
 * the fields shared through Entity with each component's own fields and address them with
 * ConfigTopic. No state is kept between calls.
 */
#include "hub/hub_topics.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

constexpr const char* kHex = "0123456789abcdef";

// Each digest byte gives two lowercase hex digits. The loop stops once enough digits are
// collected, and substr trims the surplus digit left by an odd count.
std::string Sha256Prefix(std::string_view text, size_t hexDigits) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < size && hex.size() < hexDigits; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex.substr(0, hexDigits);
}

// The fields every entity of the device shares.
nlohmann::json Entity(const HubTopics& topics, const HubDevice& device, const std::string& id,
                      const std::string& name) {
  // All entities carry the same device block, so the hub groups them under this node.
  return {{"name", name},
          {"unique_id", id},
          {"object_id", id},
          {"availability_topic", topics.Availability()},
          {"device",
           {{"identifiers", {device.node}},
            {"name", device.name},
            {"manufacturer", "Orvane"},
            {"model", "orvane_server"},
            {"sw_version", device.version}}}};
}

// For example, prefix "ha", component "sensor", node "n1" and object "n1_storage_days" give
// "ha/sensor/n1/n1_storage_days/config".
std::string ConfigTopic(std::string_view prefix, std::string_view component,
                        const HubDevice& device, const std::string& object) {
  return std::string(prefix) + "/" + std::string(component) + "/" + device.node + "/" + object +
         "/config";
}

}  // namespace

// '%' is escaped too, so an escape in the output can only come from this loop. For example,
// "Garage/Door" becomes "Garage%2fDoor" and "50%" becomes "50%25". Bytes from 0x80 up, such as
// UTF-8, pass unchanged, and an empty text gives "%00".
std::string TopicLevel(std::string_view text) {
  std::string level;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '/' || c == '+' || c == '#' || c == '%' || c < 0x20 || c == 0x7f ||
        (i == 0 && c == '$')) {
      level += '%';
      level += kHex[c >> 4];
      level += kHex[c & 0xF];
    } else {
      level += static_cast<char>(c);
    }
  }
  return level.empty() ? "%00" : level;
}

// Only ASCII letters and digits are kept, lowercased. The hash of the whole name separates names
// such as "Front-Door" and "front door" that share the letters. A name without such characters
// yields "camera_" and the hash.
std::string CameraKey(std::string_view name) {
  std::string key;
  for (const char c : name) {
    if (key.size() == 24) break;
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return (key.empty() ? "camera" : key) + "_" + Sha256Prefix(name, 8);
}

std::string HubTopics::Camera(std::string_view camera, std::string_view what) const {
  return base + "/" + TopicLevel(camera) + "/" + std::string(what);
}

// For example, with base "orvane", the topic "orvane/Garage%2fDoor/recording/set" with payload
// "ON" gives level "Garage%2fDoor", kRecording and on. The level stays escaped, and the payload
// must match case-sensitively.
std::optional<HubCommand> ParseHubCommand(const HubTopics& topics, std::string_view topic,
                                          std::string_view payload, std::string* why) {
  const auto refuse = [why](const char* reason) -> std::optional<HubCommand> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const std::string prefix = topics.base + "/";
  if (topic.substr(0, prefix.size()) != prefix) return refuse("not a command topic");
  std::string_view rest = topic.substr(prefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return refuse("not a command topic");
  HubCommand command;
  command.cameraLevel = std::string(rest.substr(0, slash));
  const std::string_view action = rest.substr(slash + 1);
  if (action == "recording/set") {
    command.kind = HubCommandKind::kRecording;
  } else if (action == "detection/set") {
    command.kind = HubCommandKind::kDetection;
  } else {
    return refuse("not a command topic");
  }
  if (payload != "ON" && payload != "OFF") return refuse("the payload is neither ON nor OFF");
  command.on = payload == "ON";
  return command;
}

// Each entity id is the node, the camera key and the entity, and each title is the camera's name
// followed by the entity's title. Fields given here override the shared ones of the same key. The
// switches name their command topics, which ParseHubCommand accepts.
std::vector<HubMessage> CameraDiscovery(std::string_view prefix, const HubTopics& topics,
                                        const HubDevice& device, std::string_view camera) {
  const std::string key = device.node + "_" + CameraKey(camera);
  const std::string name(camera);
  std::vector<HubMessage> messages;
  const auto add = [&](std::string_view component, const std::string& entity,
                       const std::string& title, nlohmann::json fields) {
    nlohmann::json config = Entity(topics, device, key + "_" + entity, name + " " + title);
    config.update(fields);
    messages.push_back({ConfigTopic(prefix, component, device, key + "_" + entity), config.dump()});
  };
  add("binary_sensor", "motion", "motion",
      {{"state_topic", topics.Camera(camera, "motion")}, {"device_class", "motion"}});
  add("sensor", "motion_level", "motion level",
      {{"state_topic", topics.Camera(camera, "motion_level")},
       {"unit_of_measurement", "%"},
       {"state_class", "measurement"}});
  add("switch", "recording", "recording",
      {{"state_topic", topics.Camera(camera, "recording")},
       {"command_topic", topics.Camera(camera, "recording/set")},
       {"icon", "mdi:record-rec"}});
  add("sensor", "recording_cause", "recording cause",
      {{"state_topic", topics.Camera(camera, "recording_cause")}, {"icon", "mdi:record-rec"}});
  add("switch", "detection", "motion detection",
      {{"state_topic", topics.Camera(camera, "detection")},
       {"command_topic", topics.Camera(camera, "detection/set")},
       {"icon", "mdi:motion-sensor"}});
  add("sensor", "failure", "failure",
      {{"state_topic", topics.Camera(camera, "failure")},
       {"device_class", "enum"},
       {"options", {"ok", "failed"}}});
  add("image", "snapshot", "motion snapshot",
      {{"image_topic", topics.Camera(camera, "snapshot")}, {"content_type", "image/jpeg"}});
  return messages;
}

// A single sensor message, with id "<node>_storage_days".
std::vector<HubMessage> ServiceDiscovery(std::string_view prefix, const HubTopics& topics,
                                         const HubDevice& device) {
  const std::string id = device.node + "_storage_days";
  nlohmann::json config = Entity(topics, device, id, "Recording storage left");
  config.update({{"state_topic", topics.StorageDays()},
                 {"unit_of_measurement", "d"},
                 {"device_class", "duration"},
                 {"icon", "mdi:harddisk"}});
  return {{ConfigTopic(prefix, "sensor", device, id), config.dump()}};
}

}  // namespace orvane
