#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/window_messages.h"
#include "servicelink/interface_gate.h"
#include "servicelink/viewer_account.h"

namespace orvane {

// The status tracker: where the poller thread stores what the local service said and the main
// thread reads it back. Every change is announced to the main window with a message; values the
// window must read before the next reply replaces them are announced with Send, notifications with
// Post. Setters run on the poller thread, getters on the main thread. The flag lock may be held
// while the text lock is taken, never the reverse; no lock is held across a message.
class StatusTracker {
 public:
  // Answers whether the local service's hidden window exists.
  using ServiceWindowCheck = std::function<bool()>;

  // firstArgument is the program's first command-line argument ("/OSRUN" when started at logon).
  StatusTracker(IMainWindowLink& window, InterfaceGate& gate,
                ServiceWindowCheck serviceWindowExists, std::string_view firstArgument);
  StatusTracker(const StatusTracker&) = delete;
  StatusTracker& operator=(const StatusTracker&) = delete;

  bool StartedAtLogon() const { return startedAtLogon_; }

  // Answers whether the tray animation follows the recording flags of the status: a system
  // service runs outside the desktop session and cannot post its recording notices to the main
  // window, so the tracker posts them (WM_NULL, start or stop) at the first status of a session
  // and whenever whether anything records changes. Asked only then; set before the poller starts.
  void SetRecordingFromStatus(std::function<bool()> fromStatus) {
    recordingFromStatus_ = std::move(fromStatus);
  }

  // Presence of the local service.
  void ReportServiceWindow();
  void CheckServiceWindow();
  void SetServicePresent(bool present);
  // For the main thread while it handles WM_SERVICE_RUNNING: notes that the service window exists
  // without announcing it again (a synchronous message to itself would never return).
  void MarkServicePresent() { servicePresent_ = true; }

  void UpdateGateShown(bool shown);
  void SetGateId(std::string_view id);

  // Handles the argument of a PS reply. statusSeen belongs to the poller: false until the first
  // PS reply of a session has been handled, which this sets.
  void ApplyStatusReply(std::string_view argument, std::atomic<bool>& statusSeen);
  void ReportState();

  void SetPopupText(std::string_view text);
  void SetNoticeText(std::string_view text);
  void ReportAccountResult(bool accepted);
  void ReportRegistration(bool success);
  void SetCameraList(std::string_view text);
  void SetSlotMap(std::string_view text);
  void ReportRecordingChanged();
  void SetRecordingsList(std::string_view text);
  void SetMotionRecord(std::string_view record);
  void SetSchedulerState(std::string_view text);
  void SetDeviceSettings(std::string_view text);
  void SetVideoInputs(std::string_view text);

  std::string GateId() const;
  std::string CameraListText() const;
  std::string SlotMapText() const;
  std::string DeviceSettingsText() const;
  std::string VideoInputsText() const;
  std::string RecordingsListText() const;
  std::string SchedulerStateText() const;
  std::array<int32_t, 4> MotionLevels() const;
  std::array<bool, 4> MotionFlags() const;
  int32_t ViewerCount() const;
  std::string TakePopupText();
  std::string TakeNoticeText();

  bool IsUsable() const;

  // The local viewer account, read when the tracker is made; main thread only.
  ViewerAccount& Viewer() { return viewer_; }

  bool ServicePresent() const { return servicePresent_; }
  bool MessagePending() const { return messagePending_; }
  void ClearMessagePending() { messagePending_ = false; }
  bool Offline() const { return offline_; }
  bool Online() const { return online_; }
  bool Failure() const { return failure_; }
  bool FailurePopup() const { return failurePopup_; }
  // The main window clears it once it has queued the failure popup.
  void ClearFailurePopup() { failurePopup_ = false; }
  bool GateShown() const { return gateShown_; }
  bool CameraFramePassive() const { return cameraFramePassive_; }
  bool ManualRecording() const { return manualRecording_; }
  bool MotionDetection() const { return motionDetection_; }
  bool ScheduledMotion() const { return scheduledMotion_; }
  bool MotionRecording() const { return motionRecording_; }
  bool ScheduledRecording() const { return scheduledRecording_; }

 private:
  // Decides the gate display under the flag lock; true when WM_GATE_STATE must be posted.
  bool DecideGateShown(bool shown);
  void StoreText(std::string& field, std::string_view text, uint32_t code, uintptr_t wParam = 0);
  std::string ReadText(const std::string& field) const;

  IMainWindowLink& window_;
  InterfaceGate& gate_;
  ServiceWindowCheck serviceWindowExists_;
  const bool startedAtLogon_;
  std::function<bool()> recordingFromStatus_;

  mutable std::mutex textLock_;
  mutable std::mutex flagLock_;

  bool firstGateUpdate_ = true;
  std::atomic<bool> failurePopup_{false};
  std::atomic<bool> messagePending_{false};
  std::atomic<bool> servicePresent_{false};
  std::atomic<bool> offline_{false};
  std::atomic<bool> online_{false};
  std::atomic<bool> failure_{false};
  std::atomic<bool> gateShown_{false};
  std::atomic<bool> cameraFramePassive_{false};
  std::atomic<bool> manualRecording_{false};
  std::atomic<bool> motionDetection_{false};
  std::atomic<bool> scheduledMotion_{false};
  std::atomic<bool> motionRecording_{false};
  std::atomic<bool> scheduledRecording_{false};

  std::string gateId_;
  std::string cameraListText_;
  std::string slotMapText_;
  std::string deviceSettingsText_;
  std::string videoInputsText_;
  std::string recordingsListText_;
  std::string schedulerStateText_;
  std::string popupText_;
  std::string noticeText_;
  std::array<int32_t, 4> motionLevels_{};
  std::array<bool, 4> motionFlags_{};
  int32_t viewerCount_ = 0;
  ViewerAccount viewer_;
};

}  // namespace orvane
