#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// What the camera list needs from its surroundings: the service link, the main window, the other
// camera windows and the settings file. The window implements it; tests record the calls.
class ICameraListHost {
 public:
  virtual ~ICameraListHost() = default;

  virtual void QueueCommand(const std::string& command) = 0;
  // Preview control for the main window: wParam 0 stop, 1 live of slot lParam (0 = all four).
  virtual void SendPreviewControl(int wParam, int lParam) = 0;
  virtual void PostPreviewControl(int wParam, int lParam) = 0;
  virtual void CloseInterfaceGate() = 0;
  // Which of the main window's view buttons is down: 0 quad, 1..4 one camera, -1 none.
  virtual void SetViewButton(int view) = 0;
  virtual void SetMainButtons(bool quad, const std::array<bool, 4>& views, bool snapshot) = 0;
  virtual void ShowInformation(const std::string& captionKey, const std::string& textKey) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  virtual void FocusList() = 0;

  // List index the open motion detector settings window belongs to, -1 when none is open.
  virtual int MotionWindowIndex() = 0;
  virtual void CloseMotionWindow() = 0;
  virtual void DestroyCameraSettingsWindow() = 0;

  virtual bool CameraFramePassive() = 0;
  virtual int ReadIpCameraCount() = 0;
  // Whether motion detection is switched off for the named camera in the settings file.
  virtual bool MotionIgnored(const std::string& cameraName) = 0;
};

// Pictures of the toolbar actions (indexes into the actions' image list).
struct CameraActionPictures {
  int motion;
  int record;
  int settings;
  int scheduler;
};

// The decisions of the camera list page without any window: which cameras are listed and checked,
// which one is current, quad mode, which actions are available and what goes to the service.
class CameraListLogic {
 public:
  static constexpr int kMaxChecked = 4;
  static constexpr size_t kMaxCamerasForAdd = 20;

  explicit CameraListLogic(ICameraListHost& host) : host_(host) {}

  struct Item {
    std::string name;
    std::string text;
    bool checked = false;
  };

  // A new camera list text from the service (names and slot map).
  void RebuildCameraList(std::string_view listText);
  // A network camera the user has just added, by its name: when the service lists it, it is put
  // in use if a slot is free; with four cameras in use the user is told to untick one.
  void ExpectAddedCamera(std::string name) { addedCamera_ = std::move(name); }
  // A new slot map (reply to "PD").
  void ApplySlotMap(std::string_view slotMap);

  // The check box of an item was toggled by the user; call ClickCheck right after.
  void SetChecked(int index, bool checked);
  void ClickCheck();
  // The user clicked an item (after SetCurrent).
  void ListClick();
  void SetCurrent(int index) { current_ = index >= 0 && index < Count() ? index : -1; }

  void SelectCamera();
  void QuadAction();
  void SelectSlot(int slot, bool force);
  void PageShown();

  void RecordClick();
  void UpdateRecordingState(bool manualRecording);

  void EnableControls();
  void DisableControls();
  void SetMotionSlot(int slot, bool on);

  const std::vector<Item>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  int Current() const { return current_; }
  bool QuadMode() const { return quadMode_; }
  bool QuadAvailable() const { return quadAvailable_; }
  bool ListBusy() const { return slotMapPending_; }
  bool Recording() const { return recording_; }
  bool RecordEnabled() const { return recordEnabled_; }
  bool SchedulerEnabled() const { return recordEnabled_; }
  bool SettingsEnabled() const { return settingsEnabled_; }
  bool MotionSettingsEnabled() const { return motionEnabled_; }
  bool AddEnabled() const { return addEnabled_; }
  bool DeleteEnabled() const { return deleteEnabled_; }
  bool IconsActive() const { return iconsActive_; }
  int IpCameraCount() const { return ipCameraCount_; }
  bool MotionOn(int slot) const { return slot >= 1 && slot <= 4 && motionOn_[slot - 1]; }
  const std::array<bool, 4>& MotionOnSlots() const { return motionOn_; }
  bool CurrentIsIpCamera() const;
  int CurrentSlot() const;
  CameraActionPictures Pictures() const;

 private:
  void ApplyMap(std::string_view slotMap);
  void SetSettingsActions(bool enabled);
  void UpdateAvailability();
  void UpdateMainButtons();
  void UpdateIpButtons();
  void RebuildMotionSlots();
  int CheckedCount() const;
  void TakeAddedCamera();

  ICameraListHost& host_;
  std::vector<Item> items_;
  int current_ = -1;
  bool quadMode_ = true;
  bool ignoreNextClick_ = false;
  bool iconsActive_ = true;
  bool recording_ = false;
  bool anyChecked_ = false;
  bool quadAvailable_ = false;
  bool recordEnabled_ = false;
  bool settingsEnabled_ = false;
  bool motionEnabled_ = false;
  bool addEnabled_ = true;
  bool deleteEnabled_ = false;
  bool slotMapPending_ = false;
  int ipCameraCount_ = 0;
  std::string addedCamera_;
  std::array<bool, 4> motionOn_{};
};

}  // namespace orvane
