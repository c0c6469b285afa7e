/*
 * Holds the panel's view of the service's state and tells the main window about changes. The
 * poller thread feeds it parsed replies through the Set, Report and Apply methods; other code
 * reads the results through the getters and the Take methods. flagLock_ guards the status flags
 * and the gate decision; textLock_ guards the texts, the viewer count and the motion arrays. Where
 * both are held, flagLock_ is taken first. Each text is stored under textLock_ before the window
 * is told, so a reader woken by the message finds the new value.
 */
#include "servicelink/status_tracker.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <utility>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "servicelink/command_catalogue.h"

namespace orvane {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// True when nothing but blanks and control characters is left after trimming.
bool IsBlankOnly(std::string_view text) {
  // Every byte at or below a space counts as blank, and an empty text is blank too.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

StatusTracker::StatusTracker(IMainWindowLink& window, InterfaceGate& gate,
                             ServiceWindowCheck serviceWindowExists, std::string_view firstArgument)
    : window_(window),
      gate_(gate),
      serviceWindowExists_(std::move(serviceWindowExists)),
      startedAtLogon_(Upper(firstArgument) == "/OSRUN") {
  // The gate starts shown when a gate id setting is stored.
  UpdateGateShown(!ReadSetting(cfg::kGateId).empty());
}

void StatusTracker::ReportServiceWindow() {
  // Without a check function the service counts as absent; unlike SetServicePresent, this always
  // sends the message.
  servicePresent_ = serviceWindowExists_ && serviceWindowExists_();
  window_.Send(WM_SERVICE_RUNNING, 0, 0);
}

void StatusTracker::CheckServiceWindow() {
  SetServicePresent(serviceWindowExists_ && serviceWindowExists_());
}

void StatusTracker::SetServicePresent(bool present) {
  // exchange returns the previous value, so the message goes out only on a change.
  if (servicePresent_.exchange(present) != present) window_.Send(WM_SERVICE_RUNNING, 0, 0);
}

bool StatusTracker::DecideGateShown(bool shown) {
  // The first call always decides; later ones only when shown changes. The result tells the caller
  // whether a gate message is due.
  if (!firstGateUpdate_ && shown == gateShown_) return false;
  firstGateUpdate_ = false;
  std::string id;
  if (shown) {
    id = GateId();
    // Falls back to the kCn setting; if both are empty the gate stays hidden even when asked to
    // show.
    if (id.empty()) id = ReadSetting(cfg::kCn);
    if (id.empty()) shown = false;
  }
  gateShown_ = shown;
  // Callers hold flagLock_ here and SetGateId takes textLock_, the same order as elsewhere.
  SetGateId(shown ? id : std::string());
  return true;
}

void StatusTracker::UpdateGateShown(bool shown) {
  bool post;
  {
    std::lock_guard lock(flagLock_);
    post = DecideGateShown(shown);
  }
  if (post) window_.Post(WM_GATE_STATE, 0, 0);
}

void StatusTracker::SetGateId(std::string_view id) {
  std::string stored;
  // Dashes are dropped: "12-34-56" is stored as "123456".
  std::copy_if(id.begin(), id.end(), std::back_inserter(stored), [](char c) { return c != '-'; });
  std::lock_guard lock(textLock_);
  gateId_ = std::move(stored);
}

void StatusTracker::ApplyStatusReply(std::string_view argument, std::atomic<bool>& statusSeen) {
  std::optional<ServiceStatus> parsed = ParseStatus(argument);
  // A reply that does not parse changes nothing.
  if (!parsed) return;
  auto flag = [&](StatusFlag f) { return parsed->Has(f); };
  bool postGate;
  bool relist = flag(kFlagRefreshView);
  bool recordingChanged;
  bool recordingNow;
  {
    std::lock_guard lock(flagLock_);
    messagePending_ = flag(kFlagMessagePending);
    offline_ = flag(kFlagOffline);
    online_ = flag(kFlagOnline);
    failure_ = flag(kFlagFailure);
    postGate = DecideGateShown(flag(kFlagShowGate));
    cameraFramePassive_ = flag(kFlagCameraFramePassive);
    failurePopup_ = flag(kFlagFailurePopup);
    {
      std::lock_guard textLock(textLock_);
      viewerCount_ = static_cast<int32_t>(parsed->viewerCount);
    }
    // Recording is the OR of three flags, taken before and after the update; manual recording
    // going from on to off with the others off makes recordingChanged true.
    bool recordingBefore = motionRecording_ || manualRecording_ || scheduledRecording_;
    manualRecording_ = flag(kFlagManualRecording);
    motionDetection_ = flag(kFlagMotionDetection);
    scheduledMotion_ = flag(kFlagScheduledMotion);
    motionRecording_ = flag(kFlagMotionRecording);
    scheduledRecording_ = flag(kFlagScheduledRecording);
    recordingNow = motionRecording_ || manualRecording_ || scheduledRecording_;
    recordingChanged = recordingBefore != recordingNow;
    relist = relist || (statusSeen && recordingChanged);
  }
  if (postGate) window_.Post(WM_GATE_STATE, 0, 0);
  // The tray animation message goes out only when recordingFromStatus_ is set and returns true; on
  // the first status it goes out even without a change.
  if ((recordingChanged || !statusSeen) && recordingFromStatus_ && recordingFromStatus_()) {
    window_.Post(WM_NULL, recordingNow ? kTrayAnimationStart : kTrayAnimationStop, 0);
  }
  ReportState();

  // The first status of a session opens the gate and marks the session as seen; a log type setting
  // of 2 also sets a popup text.
  if (!statusSeen) {
    gate_.SetOpen(true);
    statusSeen = true;
    if (ReadSetting(cfg::kLogType) == 2) SetPopupText("icoW" + Text("log_9"));
    if (relist) window_.Post(WM_RELIST_RECORDINGS, 0, 0);
    window_.Post(WM_NORMAL_CURSOR, 0, 0);
  } else if (relist) {
    window_.Post(WM_RELIST_RECORDINGS, 0, 0);
  }
}

// Failure (1) takes precedence over offline (2), then online (3), else 4; viewers is sent only for
// online and is -1 otherwise.
void StatusTracker::ReportState() {
  bool present, failure;
  uintptr_t state;
  intptr_t viewers = -1;
  {
    std::lock_guard lock(flagLock_);
    present = servicePresent_;
    failure = failure_;
    if (failure) {
      state = 1;
    } else if (offline_) {
      state = 2;
    } else if (online_) {
      state = 3;
      std::lock_guard textLock(textLock_);
      viewers = viewerCount_;
    } else {
      state = 4;
    }
  }
  if (!present) CheckServiceWindow();
  window_.Post(WM_SERVICE_STATE, state, viewers);
  // Under failure, presence comes from the window check again; any other status proves the service
  // is present.
  if (failure) {
    CheckServiceWindow();
  } else {
    SetServicePresent(true);
  }
}

void StatusTracker::SetPopupText(std::string_view text) {
  // A blank text is ignored and the previous popup text is kept.
  if (IsBlankOnly(text)) return;
  {
    std::lock_guard lock(textLock_);
    popupText_ = text;
  }
  window_.Post(WM_POPUP, 0, 0);
}

void StatusTracker::StoreText(std::string& field, std::string_view text, uint32_t code,
                              uintptr_t wParam) {
  {
    std::lock_guard lock(textLock_);
    field = text;
  }
  // The window is notified only after textLock_ is released.
  window_.Send(code, wParam, 0);
}

std::string StatusTracker::ReadText(const std::string& field) const {
  std::lock_guard lock(textLock_);
  return field;
}

void StatusTracker::SetNoticeText(std::string_view text) {
  StoreText(noticeText_, text, WM_MESSAGE_BOX);
}
void StatusTracker::ReportAccountResult(bool accepted) {
  window_.Send(WM_ACCOUNT_RESULT, accepted ? 1 : 0, 0);
}
void StatusTracker::ReportRegistration(bool success) {
  window_.Send(WM_REGISTRATION_RESULT, success ? 1 : 0, 0);
}
void StatusTracker::SetCameraList(std::string_view text) {
  StoreText(cameraListText_, text, WM_CAMERA_LISTS, 0);
}
void StatusTracker::SetSlotMap(std::string_view text) {
  StoreText(slotMapText_, text, WM_CAMERA_LISTS, 1);
}
void StatusTracker::ReportRecordingChanged() {
  window_.Send(WM_RECORDING_STATE, 0, 0);
}
void StatusTracker::SetRecordingsList(std::string_view text) {
  StoreText(recordingsListText_, text, WM_RECORD_LIST);
}
void StatusTracker::SetSchedulerState(std::string_view text) {
  StoreText(schedulerStateText_, text, WM_SCHEDULE);
}
void StatusTracker::SetDeviceSettings(std::string_view text) {
  StoreText(deviceSettingsText_, text, WM_DEVICE_SETTINGS);
}
void StatusTracker::SetVideoInputs(std::string_view text) {
  StoreText(videoInputsText_, text, WM_VIDEO_INPUTS);
}

void StatusTracker::SetMotionRecord(std::string_view record) {
  // Only an 8-byte record counts: bits 0-3 of byte 3 are the four flags and bytes 4-7 the levels,
  // so 0x05 gives true, false, true, false.
  if (record.size() != 8) return;
  {
    std::lock_guard lock(textLock_);
    auto flags = static_cast<uint8_t>(record[3]);
    for (size_t i = 0; i < 4; ++i) {
      motionFlags_[i] = (flags >> i) & 1;
      motionLevels_[i] = static_cast<uint8_t>(record[4 + i]);
    }
  }
  window_.Send(WM_MOTION_LEVELS, 0, 0);
}

std::string StatusTracker::GateId() const {
  return ReadText(gateId_);
}
std::string StatusTracker::CameraListText() const {
  return ReadText(cameraListText_);
}
std::string StatusTracker::SlotMapText() const {
  return ReadText(slotMapText_);
}
std::string StatusTracker::DeviceSettingsText() const {
  return ReadText(deviceSettingsText_);
}
std::string StatusTracker::VideoInputsText() const {
  return ReadText(videoInputsText_);
}
std::string StatusTracker::RecordingsListText() const {
  return ReadText(recordingsListText_);
}
std::string StatusTracker::SchedulerStateText() const {
  return ReadText(schedulerStateText_);
}

std::array<int32_t, 4> StatusTracker::MotionLevels() const {
  std::lock_guard lock(textLock_);
  return motionLevels_;
}
std::array<bool, 4> StatusTracker::MotionFlags() const {
  std::lock_guard lock(textLock_);
  return motionFlags_;
}
int32_t StatusTracker::ViewerCount() const {
  std::lock_guard lock(textLock_);
  return viewerCount_;
}

std::string StatusTracker::TakePopupText() {
  std::lock_guard lock(textLock_);
  // Taking empties the text, so each one is handed out once.
  return std::exchange(popupText_, {});
}
std::string StatusTracker::TakeNoticeText() {
  std::lock_guard lock(textLock_);
  return std::exchange(noticeText_, {});
}

bool StatusTracker::IsUsable() const {
  std::lock_guard lock(flagLock_);
  // Usable only with no failure and with offline or online set.
  return !failure_ && (offline_ || online_);
}

}  // namespace orvane
