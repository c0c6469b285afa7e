#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera_list.h"
#include "motion_detector.h"
#include "picture_stream.h"
#include "recording_status.h"
#include "service_settings.h"

namespace orvane {

class ServiceEventLog;

// What the whole service knows, shared by every connection: the cameras and their slots, offline
// mode, what is being recorded, the messages waiting for the panel and the motion of each camera.
// All members are safe to call from any thread.
class LocalServiceState {
 public:
  using RecordingNotifier = std::function<void(bool recording)>;
  static constexpr size_t kMaxMessages = 16;
  // Motion is measured at most this often per camera, on a small frame of its own.
  static constexpr std::chrono::milliseconds kMotionInterval{150};
  static constexpr int kMotionFrameWidth = 80;
  static constexpr int kMotionFrameHeight = 60;
  // Motion settings are read from the settings file again after this long.
  static constexpr std::chrono::milliseconds kSettingsRefresh{1000};

  LocalServiceState(CameraList cameras, ServiceEventLog* log);

  // Told (outside any lock) when recording of any kind starts or when all recording stops.
  void SetRecordingNotifier(RecordingNotifier notifier);

  std::string CameraListText() const;
  // The camera in slot 1..4 with its list index, or nothing when the slot is empty.
  std::optional<std::pair<int, CameraEntry>> CameraInSlot(int slot) const;

  // Put a camera into a free slot or take it out; both give the slot map afterwards. A change is
  // stored in the settings file and announced to the panel.
  std::string PutInSlot(int index);
  std::string TakeOutOfSlot(int index);

  void SetOffline(bool offline);
  // What the recording engine records now; shown in the status flags.
  void SetRecordingStatus(const RecordingStatus& status);
  RecordingStatus Recording() const;

  // The status text after "PS ": 13 flag characters and, when on line, the 4-byte viewer count.
  // Reading it clears the list-changed flag.
  std::string StatusText();

  void PostMessage(std::string text);
  std::optional<std::string> TakeMessage();

  // Motion of the four slots now (levels always, flags only for cameras with detection on).
  MotionRecord Motion(std::chrono::system_clock::time_point when);

  // The live slot last started by any connection (−1 when none), so a reconnecting panel resumes
  // it.
  int LastLiveSlot() const;
  void SetLastLiveSlot(int slot);

 private:
  struct CameraMotion {
    MotionDetector detector;
    std::chrono::steady_clock::time_point sampledAt{};
    MotionDetectionSettings settings;
    std::chrono::steady_clock::time_point settingsAt{};
    bool settingsRead = false;
  };

  const MotionDetectionSettings& SettingsLocked(int index,
                                                std::chrono::steady_clock::time_point now);
  void SlotsChangedLocked();

  mutable std::mutex mutex_;
  CameraList cameras_;
  ServiceEventLog* log_;
  RecordingNotifier notifier_;
  bool offline_ = false;
  RecordingStatus recording_;
  bool listChanged_ = false;
  int lastLiveSlot_ = -1;
  std::deque<std::string> messages_;
  std::vector<CameraMotion> motion_;
  RgbFrame motionFrame_;
};

}  // namespace orvane
