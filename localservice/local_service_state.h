#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/camera_health.h"
#include "capture/camera_list.h"
#include "capture/camera_properties.h"
#include "media/picture_stream.h"
#include "motion/motion_detector.h"
#include "platform/clock.h"
#include "recording/recording_status.h"
#include "service_settings.h"

namespace orvane {

class ServiceEventLog;

// What the whole service knows, shared by every connection: the cameras and their slots, offline
// mode, what is being recorded, the messages waiting for the panels and the motion of each camera.
// Several panels may be connected at once (the members of a system service), each through its own
// session: every open session has its own inbox, so each panel gets every message and one-shot
// status flag once. All members are safe to call from any thread.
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

  // `clock` spaces motion measurements and settings reads.
  LocalServiceState(CameraList cameras, ServiceEventLog* log, const Clock& clock = Clock::System());

  // Told (outside any lock) when recording of any kind starts or when all recording stops.
  void SetRecordingNotifier(RecordingNotifier notifier);
  // Asked (outside any lock) for the number of remote viewers signed in, for the status. Set once
  // before the connections start.
  void SetViewerCounter(std::function<uint32_t()> counter) { viewerCounter_ = std::move(counter); }

  // Where the pictures of network cameras come from: draws the camera's newest picture at the
  // frame's size, or says it has none. Set once before the connections start.
  using NetworkPictures = std::function<bool(int index, RgbFrame& frame)>;
  void SetNetworkPictures(NetworkPictures pictures) { networkPictures_ = std::move(pictures); }
  // Draws what a camera shows now at the frame's size: a network camera's picture, or the scene
  // of a simulated camera (a failed camera shows NO PICTURE), under the strips with its name and
  // the time that every camera's picture carries.
  void RenderCamera(int index, const CameraEntry& camera, RgbFrame& frame,
                    std::chrono::system_clock::time_point when) const;

  // A JPEG of the camera in slot 1..4 now, as RenderCamera draws it (small: 160 x 120, else
  // 320 x 240), as alerts carry it; empty when the slot is empty.
  std::string SlotPicture(int slot, bool small) const;

  std::string CameraListText() const;
  // The list index of the network camera of that name, added at the end of the list (in no slot)
  // when the list does not hold it yet; -1 when the list is full or the name is another camera's.
  int NetworkCameraIndex(const std::string& name);
  // The camera in slot 1..4 with its list index, or nothing when the slot is empty.
  std::optional<std::pair<int, CameraEntry>> CameraInSlot(int slot) const;

  // Put a camera into a free slot or take it out; both give the slot map afterwards. A change is
  // stored in the settings file and announced to the panel.
  std::string PutInSlot(int index);
  std::string TakeOutOfSlot(int index);

  // Off-line mode: the viewer endpoint closes and the status carries no viewer count. A change is
  // stored in the settings file, so the next start of the service keeps it.
  void SetOffline(bool offline);
  bool Offline() const;
  // What the recording engine records now; shown in the status flags.
  void SetRecordingStatus(const RecordingStatus& status);
  RecordingStatus Recording() const;
  // Tells the recording notifier (outside any lock) whether anything records now, for a panel
  // whose session has just opened and so missed the last change.
  void AnnounceRecording();
  // Whether running schedule items watch for motion on some slot; shown in the status flags.
  void SetScheduledMotion(bool on);

  // A session opens its inbox before it asks for the status or a message, and closes it when it
  // ends. The first session to open while none is open takes what came while no panel was
  // connected (a panel that started the service gets the messages of its start); a session that
  // opens beside others starts empty.
  void OpenInbox(uint64_t session);
  void CloseInbox(uint64_t session);

  // The status text after "PS " for that session: 13 flag characters and, when on line, the
  // 4-byte viewer count. Reading it clears the session's list-changed and failure pop-up flags.
  std::string StatusText(uint64_t session);

  // A message for every open session, or for the next one when none is open; with a session, for
  // that one only (the answer to its own request), dropped when it has closed.
  void PostMessage(std::string text);
  void PostMessage(std::string text, uint64_t session);
  // The oldest message waiting for that session.
  std::optional<std::string> TakeMessage(uint64_t session);

  // What a camera's source reports: the camera delivers pictures, or it has stopped and why. Any
  // source may report from any thread as often as it likes; changes are logged with the reason.
  // While a camera has failed its picture says NO PICTURE. When a camera in a slot fails (or is
  // put into a slot failed) the panel gets a pop-up naming it, and the next status alone carries
  // the failure pop-up flag: once per failure, again only after a recovery and a new failure.
  // Simulated webcams report by themselves when the status is asked for.
  void ReportCameraHealth(int index, bool working, std::string_view reason = {});
  // Whether the camera has failed, as its source last reported.
  bool CameraFailed(int index) const;
  // Whether the camera's motion detection is on, from the settings motion detection uses.
  bool DetectionOn(int index);
  // Lets the simulated webcams in slots report, as the status does, for those who watch the
  // cameras without asking for the status.
  void LookAtSimulatedCameras();

  // Motion of the four slots now (levels always, flags only for cameras with detection on).
  MotionRecord Motion(std::chrono::system_clock::time_point when);

  // The settings of an "M" command for the camera in its slot: stored and applied at once, or, for
  // a preview, only the areas, which the camera watches until its settings are next saved. False
  // with a reason when the slot is empty or the settings cannot be stored.
  bool ApplyMotionSettings(const MotionCommandSettings& settings, std::string& error);
  // The name of the camera in slot 1..4, empty when none.
  std::string CameraNameInSlot(int slot) const;

  // The live slot last started by any connection (−1 when none), so a reconnecting panel resumes
  // it.
  int LastLiveSlot() const;
  void SetLastLiveSlot(int slot);

  // The latest picture of a real webcam (list index), shown and recorded in place of a scene.
  void SetLivePicture(int index, std::shared_ptr<const RgbFrame> picture);

  // The device properties and video inputs of the cameras; the pictures follow them at once.
  CameraProperties& properties() { return properties_; }

 private:
  // What waits for one panel: messages and the one-shot status flags.
  struct Inbox {
    std::deque<std::string> messages;
    bool listChanged = false;
    bool failureUnannounced = false;  // a camera failure the status has not flagged yet
    void Queue(std::string text);
  };

  struct CameraMotion {
    MotionDetector detector;
    std::chrono::steady_clock::time_point sampledAt{};
    MotionDetectionSettings settings;
    std::chrono::steady_clock::time_point settingsAt{};
    bool settingsRead = false;
    std::optional<std::vector<MotionArea>> previewAreas;
  };

  // The picture of RenderCamera without the strips, as motion detection looks at it.
  void RenderPicture(int index, const CameraEntry& camera, RgbFrame& frame,
                     std::chrono::system_clock::time_point when) const;
  const MotionDetectionSettings& SettingsLocked(int index,
                                                std::chrono::steady_clock::time_point now);
  void SlotsChangedLocked();
  void QueueMessageLocked(const std::string& text);
  // Every open inbox, or the one kept for the next session when none is open.
  template <typename F>
  void ForEveryInboxLocked(F&& f);
  void ReportCameraHealthLocked(int index, bool working, std::string_view reason);
  void AnnounceFailureLocked(const std::string& name);
  void LookAtSimulatedCamerasLocked(std::chrono::steady_clock::time_point now);
  SceneStyle SceneStyleLocked(int index) const;

  mutable std::mutex mutex_;
  CameraList cameras_;
  CameraProperties properties_;
  ServiceEventLog* log_;
  const Clock& clock_;
  RecordingNotifier notifier_;
  std::function<uint32_t()> viewerCounter_;
  NetworkPictures networkPictures_;
  bool offline_ = false;
  RecordingStatus recording_;
  bool scheduledMotion_ = false;
  int lastLiveSlot_ = -1;
  std::map<uint64_t, Inbox> inboxes_;
  Inbox unclaimed_;  // what came while no session was open
  std::vector<CameraMotion> motion_;
  std::vector<std::shared_ptr<const RgbFrame>> livePictures_;
  CameraHealth health_;
  RgbFrame motionFrame_;
};

}  // namespace orvane
