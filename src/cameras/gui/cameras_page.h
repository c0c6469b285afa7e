#pragma once

#include <array>
#include <functional>
#include <memory>

#include "cameras/camera_list_logic.h"
#include "cameras/gui/camera_tool_windows.h"
#include "cameras/gui/ip_camera_window.h"
#include "preview/preview_page.h"
#include "widgets/page_frame.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class CameraTestState;
class InterfaceGate;
class IpCameraStore;
class PreviewPanel;
class ServicePoller;
class StatusTracker;
class CameraSettingsDialog;
class MotionSettingsDialog;

// The cameras page: the cameras the local service knows, which of them are in use (checked, each in
// a preview slot), the record action and the tool actions. The decisions live in CameraListLogic;
// this frame shows its state and turns clicks into its operations.
class CamerasPage : public PageFrame,
                    public IPreviewPage,
                    public ICameraOverlaySource,
                    private ICameraListHost {
  Q_OBJECT

 public:
  CamerasPage(QWidget* parentSheet, IMainWindowLink* ownerWindow);
  ~CamerasPage() override;

  // The service link objects; they may arrive after the page was created.
  void SetServiceLink(StatusTracker* status, ServicePoller* poller, InterfaceGate* gate);
  void SetPreviewPanel(PreviewPanel* preview) { preview_ = preview; }
  // Opens the record scheduler window (the scheduler action and its hot key).
  void SetSchedulerAction(std::function<void()> open) { openScheduler_ = std::move(open); }
  void SchedulerClick();

  void ApplyTexts() override;
  void EnableControls() override;
  void DisableControls() override;
  // WM_CAMERA_LISTS (0 list, 1 slot map) and WM_SERVICE_STATE (recording state).
  bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  bool RunHotKey(std::string_view action) override;
  void PageShown() override;

  void RebuildCameraList();
  void ApplySlotMap();
  void UpdateRecordingState();
  void SelectSlot(int slot, bool force);
  void QuadClick();
  void RecordClick();
  void SetMotionSlot(int slot, bool on) { logic_.SetMotionSlot(slot, on); }
  // The camera settings action: asks the service for the current webcam's settings; the window
  // opens with the reply.
  void CameraSettingsClick();
  // The motion settings action: the motion detector settings of the current camera, modal.
  void MotionSettingsClick();
  CameraSettingsDialog* CameraSettings() const { return tools_.CameraSettings(); }
  MotionSettingsDialog* MotionSettings() const { return tools_.MotionSettings(); }

  // IPreviewPage
  bool IsShown() const override { return isVisible(); }
  void ViewButtonClicked(int view) override { SelectSlot(view, true); }
  void PictureClicked(int tile) override { SelectSlot(tile, false); }
  bool PictureClickable() const override { return logic_.QuadAvailable(); }
  // ICameraOverlaySource
  std::array<bool, 4> MotionOnSlots() const override { return logic_.MotionOnSlots(); }
  bool QuadAvailable() const override { return logic_.QuadAvailable(); }

  // The network camera window for a new camera (add) or the current one; and deleting the current
  // network camera after asking.
  void OpenCameraSettings(bool add);
  void DeleteIpCamera();
  IpCameraWindow* IpWindow() const { return tools_.IpCamera(); }
  CameraTestState& TestState() const { return *testState_; }

  const CameraListLogic& Logic() const { return logic_; }
  QListWidget* CamerasList() const { return list_; }
  QLabel* RecordLabel() const { return recordLabel_; }
  QLabel* SchedulerImage() const { return schedulerImage_; }
  QLabel* SchedulerLabel() const { return schedulerLabel_; }
  QToolButton* AddButton() const { return addButton_; }
  QToolButton* DeleteButton() const { return deleteButton_; }
  // The user's check-box and list clicks, as the list widget reports them.
  void ItemCheckToggled(QListWidgetItem* item);
  void ItemClicked(QListWidgetItem* item);

 private:
  // ICameraListHost
  void QueueCommand(const std::string& command) override;
  void SendPreviewControl(int wParam, int lParam) override;
  void PostPreviewControl(int wParam, int lParam) override;
  void CloseInterfaceGate() override;
  void SetViewButton(int view) override;
  void SetMainButtons(bool quad, const std::array<bool, 4>& views, bool snapshot) override;
  void ShowInformation(const std::string& captionKey, const std::string& textKey) override;
  void SetBusyCursor(bool busy) override;
  void FocusList() override;
  int MotionWindowIndex() override;
  void CloseMotionWindow() override;
  void DestroyCameraSettingsWindow() override;
  void OpenDeviceSettings();
  bool CameraFramePassive() override;
  int ReadIpCameraCount() override;
  bool MotionIgnored(const std::string& cameraName) override;

  // The list's title with the add and delete buttons, the check list, the action toolbar.
  void BuildTitleRow(QVBoxLayout* layout);
  void BuildList(QVBoxLayout* layout);
  void BuildToolbar(QVBoxLayout* layout);
  // The settings action: a network camera's own window, else the device settings.
  void SettingsActionClick();
  bool GateOpen() const;
  // Shows the logic's state: items, current item, actions, pictures and buttons.
  void Sync();
  QString ItemText(size_t index) const;
  void SetActionPicture(QLabel* image, QLabel* label, int picture, bool enabled);

  CameraListLogic logic_{*this};
  StatusTracker* status_ = nullptr;
  ServicePoller* poller_ = nullptr;
  InterfaceGate* gate_ = nullptr;
  PreviewPanel* preview_ = nullptr;
  // Lives as long as the poller that fills it may: the reply handler holds it too.
  std::shared_ptr<CameraTestState> testState_;
  std::unique_ptr<IpCameraStore> store_;
  // After the test state and the store: the network camera window that uses them goes first.
  CameraToolWindows tools_{this, [this](const std::string& command) { QueueCommand(command); }};
  std::function<void()> openScheduler_;
  bool syncing_ = false;
  bool busyCursor_ = false;

  QLabel* listTitle_ = nullptr;
  QListWidget* list_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QLabel* recordLabel_ = nullptr;
  QLabel* recordImage_ = nullptr;
  QLabel* motionLabel_ = nullptr;
  QLabel* motionImage_ = nullptr;
  QLabel* settingsLabel_ = nullptr;
  QLabel* settingsImage_ = nullptr;
  QLabel* schedulerLabel_ = nullptr;
  QLabel* schedulerImage_ = nullptr;
  QToolButton* addButton_ = nullptr;
  QToolButton* deleteButton_ = nullptr;
  QPushButton* quadButton_ = nullptr;
};

}  // namespace orvane
