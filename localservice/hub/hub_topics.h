#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A text as one level of an MQTT topic: '/', '+', '#', '%', a leading '$', control characters and
// DEL become %XX, so a camera name is always one level, never a wildcard, and two names never
// give the same level.
std::string TopicLevel(std::string_view text);

// A camera's key in discovery ids, the same across restarts and camera renumbering: the letters
// and digits of its name in lower case (at most 24), '_' and 8 hex digits of its name's SHA-256.
std::string CameraKey(std::string_view name);

// The topics of one service under the base topic ([Mqtt] Topic):
//   <base>/availability                 online / offline (the broker's last will)
//   <base>/storage_days                 whole days the free space records at the recent rate
//   <base>/<camera>/motion              ON / OFF
//   <base>/<camera>/motion_level        0-100
//   <base>/<camera>/recording           ON / OFF
//   <base>/<camera>/recording_cause     manual, schedule, motion joined by ',', or none
//   <base>/<camera>/detection           ON / OFF
//   <base>/<camera>/failure             ok / failed
//   <base>/<camera>/snapshot            JPEG of the start of the last motion
//   <base>/<camera>/recording/set       command: ON / OFF starts / stops manual recording
//   <base>/<camera>/detection/set       command: ON / OFF switches motion detection
// <camera> is the camera's name as a TopicLevel.
struct HubTopics {
  std::string base;

  std::string Availability() const { return base + "/availability"; }
  std::string StorageDays() const { return base + "/storage_days"; }
  std::string Camera(std::string_view camera, std::string_view what) const;
  // The filter that takes every command.
  std::string Commands() const { return base + "/+/+/set"; }
};

enum class HubCommandKind { kRecording, kDetection };
struct HubCommand {
  std::string cameraLevel;  // the camera as its topic level
  HubCommandKind kind = HubCommandKind::kRecording;
  bool on = false;
};
// A message on the command topics, or nothing with the reason for anything else: another topic, a
// payload other than ON and OFF.
std::optional<HubCommand> ParseHubCommand(const HubTopics& topics, std::string_view topic,
                                          std::string_view payload, std::string* why = nullptr);

// The hub's device for this computer.
struct HubDevice {
  std::string node;     // the client id, the device's identifier
  std::string name;     // shown by the hub
  std::string version;  // the service's
};
struct HubMessage {
  std::string topic;
  std::string payload;
};
// The discovery messages of a camera's entities: motion (binary sensor), motion level, recording
// cause and failure (sensors), recording and detection (switches), the last motion snapshot
// (image). Retained under <prefix>/<component>/<node>/<camera key>_<entity>/config; an empty
// payload on the same topics removes them.
std::vector<HubMessage> CameraDiscovery(std::string_view prefix, const HubTopics& topics,
                                        const HubDevice& device, std::string_view camera);
// The service's own entity: recording storage left in days.
std::vector<HubMessage> ServiceDiscovery(std::string_view prefix, const HubTopics& topics,
                                         const HubDevice& device);

}  // namespace orvane
