#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/mqtt_settings.h"
#include "hub/hub_topics.h"
#include "media/picture_stream.h"
#include "recording/recording_store.h"

namespace orvane {

class LocalServiceState;
class MqttClient;
class RecordingEngine;
class ServiceEventLog;

// Whole days the free space of the recordings' disc (less the reserve kept free) lasts at the rate
// recorded over the last seven days (at least one hour counted); nothing when nothing was
// recorded then.
std::optional<long long> StorageDaysLeft(const std::vector<StoredRecording>& files,
                                         uint64_t freeBytes,
                                         std::chrono::system_clock::time_point now);

// Tells a home-automation hub over MQTT what the service sees and does, and takes its commands:
// per camera in a preview slot its motion (ON from the detector's first sign, OFF the [IL] hold
// time after the last), motion level, recording and its causes, detection, failure and a snapshot
// at the start of each motion; for the service its availability and the storage left; discovery
// messages describe the entities. The motion thread only hands over its measurements; a thread of
// the bridge's own does the rest, and the client's thread talks to the broker, so nobody else
// waits for either.
class HubBridge {
 public:
  // Where the bridge looks: the cameras of the slots, the recording engine, the storage folder's
  // files and free space, a JPEG of the camera in a slot (as the e-mail alert carries it), the
  // motion hold time.
  struct Sources {
    LocalServiceState* state = nullptr;
    RecordingEngine* engine = nullptr;
    std::function<std::vector<StoredRecording>()> recordings;
    std::function<std::optional<uint64_t>()> freeBytes;
    std::function<std::string(int slot)> snapshot;
    std::function<int()> holdSeconds;
  };
  static constexpr std::chrono::milliseconds kPeriod{500};
  static constexpr std::chrono::seconds kSettingsPeriod{2};
  static constexpr std::chrono::seconds kStoragePeriod{60};
  static constexpr std::chrono::seconds kLevelPeriod{1};
  static constexpr size_t kMaxIgnoredLogged = 32;

  HubBridge(MqttSettings settings, Sources sources, ServiceEventLog& log);
  ~HubBridge();
  HubBridge(const HubBridge&) = delete;
  HubBridge& operator=(const HubBridge&) = delete;

  // Checks the settings and starts the client and the bridge's thread; false with `error` (the
  // bridge then stays off).
  bool Start(std::string& error);
  // Marks the service offline at the broker and ends both threads.
  void Stop();

  // One measurement of the motion thread; never waits.
  void Motion(const MotionRecord& record, std::chrono::steady_clock::time_point now);

  const HubTopics& topics() const { return topics_; }

 private:
  struct SlotMotion {
    std::optional<std::chrono::steady_clock::time_point> last;  // the last measurement with motion
    int level = -1;
  };
  struct CameraState {
    bool motion = false;
    int level = -1;
    std::chrono::steady_clock::time_point levelAt{};
  };

  void Loop();
  void Step(std::chrono::steady_clock::time_point now);
  void Command(const std::string& topic, const std::string& payload, bool retained);
  void Ignore(const std::string& topic, const std::string& why);
  void Publish(const std::string& topic, std::string payload);
  void AddCamera(const std::string& name);
  void RemoveCamera(const std::string& name);
  // The slot of the camera whose topic level this is, with its name; 0 when none.
  int SlotOfLevel(const std::string& level, std::string& name) const;

  MqttSettings settings_;
  Sources sources_;
  ServiceEventLog& log_;
  HubTopics topics_;
  HubDevice device_;
  std::unique_ptr<MqttClient> client_;

  std::mutex mutex_;  // guards the members up to stopping_
  std::array<SlotMotion, 4> slotMotion_{};
  unsigned motionSlots_ = 0;  // slots whose motion the hub has not been told of yet
  std::chrono::seconds hold_{60};
  bool stopping_ = false;
  bool wakeUp_ = false;
  std::condition_variable wake_;

  std::mutex ignoredMutex_;  // guards ignored_
  std::set<std::string> ignored_;

  // The bridge thread's own.
  std::array<std::string, 4> slotCameras_;  // the camera published for each slot
  std::map<std::string, CameraState> cameras_;
  std::optional<std::chrono::steady_clock::time_point> settingsAt_;
  std::optional<std::chrono::steady_clock::time_point> storageAt_;
  int holdSeconds_ = 60;
  std::thread thread_;
};

}  // namespace orvane
