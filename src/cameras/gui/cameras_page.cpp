/*
 * Builds the cameras page: a title row with add and delete buttons for network cameras, a
 * checkable camera list, four toolbar actions and a hidden quad button. A logic object holds the
 * items, the current row, the checks and what is enabled. Each user event, hot key or service
 * message updates the logic and then calls Sync, which brings the widgets in line with it.
 * SetServiceLink supplies the status tracker, poller and interface gate; while these are null,
 * service-facing calls do nothing or pass empty text. CameraToolWindows opens the network camera,
 * camera settings and motion settings windows.
 */
#include "cameras/gui/cameras_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "cameras/camera_names.h"
#include "cameras/camera_test_state.h"
#include "cameras/gui/camera_icons.h"
#include "cameras/gui/camera_settings_dialog.h"
#include "cameras/gui/ip_camera_window.h"
#include "cameras/gui/motion_settings_dialog.h"
#include "cameras/ip_camera_store.h"
#include "preview/gui/preview_panel.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/interface_gate.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "widgets/clickable_label.h"
#include "widgets/control_tags.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// The label's font is copied, changed and set back, because a QFont returned by font() is a value.
void SetUnderline(QLabel* label, bool on) {
  QFont font = label->font();
  font.setUnderline(on);
  label->setFont(font);
}

// The check list: a mouse press or a key press is dropped while the interface gate is closed. A
// key that moves the current item selects that camera, as a click does.
class CamerasListWidget : public QListWidget {
 public:
  CamerasListWidget(QWidget* parent, std::function<bool()> gateOpen,
                    std::function<void(int)> keyMoved)
      : QListWidget(parent), gateOpen_(std::move(gateOpen)), keyMoved_(std::move(keyMoved)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // With the gate closed, the press never reaches QListWidget, so neither the current row nor
    // the check marks change.
    if (gateOpen_()) QListWidget::mousePressEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!gateOpen_()) return;
    // A key press counts as a move only if it changes the row: Down on the last row, or Space
    // toggling a check, calls nothing.
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before) keyMoved_(currentRow());
  }

 private:
  std::function<bool()> gateOpen_;
  std::function<void(int)> keyMoved_;
};

}  // namespace

CamerasPage::CamerasPage(QWidget* parentSheet, IMainWindowLink* ownerWindow)
    : PageFrame(parentSheet, ownerWindow) {
  QWidget* content = Content();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(10, 4, 10, 6);

  BuildTitleRow(layout);
  BuildList(layout);
  BuildToolbar(layout);

  // The button is never shown. Its click still goes to QuadClick, and Sync keeps its enabled state
  // in line with QuadAvailable.
  quadButton_ = new QPushButton(content);
  quadButton_->hide();
  connect(quadButton_, &QPushButton::clicked, this, &CamerasPage::QuadClick);

  // Shared ownership lets the reply handler set in SetServiceLink hold its own reference to the
  // state.
  testState_ = std::make_shared<CameraTestState>();
  // A saved record is read again by the running service; a deleted one renumbers the others,
  // which only a restart of the service takes.
  store_ = std::make_unique<IpCameraStore>(
      [this] {
        // First callback: without an owner window, the restart request is dropped.
        if (OwnerWindow() != nullptr) OwnerWindow()->Post(WM_RESTART_SERVICE, 0, 0);
      },
      [this](const std::string& name) {
        // Second callback: the service first reloads the named camera, then is asked for the
        // camera list again, so the page sees the new entry.
        if (poller_ == nullptr) return;
        poller_->Enqueue(std::string(cmd::kReloadNetworkCamera) + name);
        poller_->Enqueue(std::string(cmd::kCameraList));
      });
  // The add button always opens a new record; OpenCameraSettings(true) skips the check that the
  // current item is a network camera.
  connect(addButton_, &QToolButton::clicked, this, [this] { OpenCameraSettings(true); });
  connect(deleteButton_, &QToolButton::clicked, this, &CamerasPage::DeleteIpCamera);

  // ApplyTexts finds the list still empty; Sync then creates the items with their texts.
  ApplyTexts();
  Sync();
}

void CamerasPage::BuildTitleRow(QVBoxLayout* layout) {
  QWidget* content = layout->parentWidget();
  auto* titleRow = new QHBoxLayout();
  listTitle_ = new QLabel(content);
  titleRow->addWidget(listTitle_, 1);
  addButton_ = new QToolButton(content);
  addButton_->setFixedSize(24, 24);
  addButton_->setIcon(QIcon::fromTheme("list-add"));
  // When the icon theme has no such icon, a plain text sign stands in for it.
  if (addButton_->icon().isNull()) addButton_->setText("+");
  deleteButton_ = new QToolButton(content);
  deleteButton_->setFixedSize(24, 24);
  deleteButton_->setIcon(QIcon::fromTheme("list-remove"));
  if (deleteButton_->icon().isNull()) deleteButton_->setText("-");
  titleRow->addWidget(addButton_);
  titleRow->addWidget(deleteButton_);
  layout->addLayout(titleRow);
}

void CamerasPage::BuildList(QVBoxLayout* layout) {
  QWidget* content = layout->parentWidget();
  // Moving by key selects the camera the same way a click does: the current row is set, and
  // ListClick is called on the logic.
  list_ = new CamerasListWidget(
      content, [this] { return GateOpen(); },
      [this](int row) {
        logic_.SetCurrent(row);
        logic_.ListClick();
        Sync();
      });
  list_->setUniformItemSizes(true);
  layout->addWidget(list_, 1);
  // itemChanged fires for text and check changes alike, including those made by Sync and
  // ApplyTexts; ItemCheckToggled ignores them through syncing_.
  connect(list_, &QListWidget::itemChanged, this, &CamerasPage::ItemCheckToggled);
  connect(list_, &QListWidget::itemClicked, this, &CamerasPage::ItemClicked);
}

void CamerasPage::BuildToolbar(QVBoxLayout* layout) {
  QWidget* content = layout->parentWidget();
  toolbar_ = new QWidget(content);
  auto* actions = new QHBoxLayout(toolbar_);
  actions->setContentsMargins(0, 0, 0, 0);
  // An action is a picture and a caption; a press on either acts, also while they are greyed
  // (the action checks for itself), and the caption is underlined while the mouse is over an
  // enabled one.
  const auto addAction = [&](QLabel*& image, QLabel*& label, void (CamerasPage::*click)()) {
    auto* picture = new ClickableLabel(toolbar_);
    picture->setFixedSize(30, 34);
    picture->setAlignment(Qt::AlignCenter);
    auto* caption = new ClickableLabel(toolbar_);
    // Four actions share the page's width: their captions wrap onto two lines rather than clip.
    caption->setWordWrap(true);
    for (ClickableLabel* part : {picture, caption}) {
      connect(part, &ClickableLabel::Clicked, this, click);
      connect(part, &ClickableLabel::Hovered, caption, [caption](bool over) {
        // Leaving always removes the underline; entering adds it only while the caption is
        // enabled.
        if (!over || caption->isEnabled()) SetUnderline(caption, over);
      });
    }
    image = picture;
    label = caption;
    actions->addWidget(picture);
    actions->addWidget(caption);
  };
  addAction(recordImage_, recordLabel_, &CamerasPage::RecordClick);
  addAction(motionImage_, motionLabel_, &CamerasPage::MotionSettingsClick);
  addAction(settingsImage_, settingsLabel_, &CamerasPage::SettingsActionClick);
  addAction(schedulerImage_, schedulerLabel_, &CamerasPage::SchedulerClick);
  actions->addStretch(1);
  layout->addWidget(toolbar_);
}

CamerasPage::~CamerasPage() {
  // Override cursors stack application-wide, so a busy cursor still set is removed here.
  SetBusyCursor(false);
}

void CamerasPage::SetServiceLink(StatusTracker* status, ServicePoller* poller,
                                 InterfaceGate* gate) {
  status_ = status;
  poller_ = poller;
  gate_ = gate;
  // Runs on the poller thread; the test window takes the state on its timer.
  if (poller_ != nullptr) {
    // Text replies tagged 'X' go to the test state. The lambda holds its own shared_ptr copy, so
    // the state outlives the page for as long as the poller keeps the handler.
    poller_->SetTextReplyHandler(
        'X', [state = testState_](std::string_view argument) { state->HandleReply(argument); });
  }
}

void CamerasPage::OpenCameraSettings(bool add) {
  // With add false, only a network camera item opens the window.
  if (!add && !logic_.CurrentIsIpCamera()) return;
  IpCameraWindow& ipWindow = tools_.NewIpCamera(*testState_, *store_);
  ipWindow.SetSlotTag(logic_.CurrentSlot());
  // Only a newly added record is announced, so the logic can expect its name in the next camera
  // list.
  ipWindow.SetSavedListener([this](const IpCameraRecord& record, bool added) {
    if (added) logic_.ExpectAddedCamera(record.name);
  });
  // For a new camera the name is numbered one past the stored count, and its list index is the end
  // of the list. For example, with 2 cameras stored and 5 items listed, the name is
  // NetworkCameraName(3) and the index is 5.
  if (add) {
    ipWindow.SetNewCamera();
    IpCameraRecord record = ipWindow.GetRecord();
    record.name = NetworkCameraName(store_->Count() + 1);
    ipWindow.LoadRecord(record);
    ipWindow.SetListIndex(logic_.Count());
  } else {
    IpCameraRecord record;
    const std::string name = logic_.Items()[logic_.Current()].name;
    // When Read fails, the window keeps the contents NewIpCamera gave it.
    if (store_->Read(name, record)) {
      record.name = name;
      ipWindow.LoadRecord(record);
    }
    ipWindow.SetListIndex(logic_.Current());
  }
  ipWindow.show();
}

void CamerasPage::DeleteIpCamera() {
  if (!logic_.CurrentIsIpCamera()) return;
  // Removing a camera restarts the service, which cuts the recordings running: say so first.
  const bool recording =
      status_ != nullptr &&
      (status_->ManualRecording() || status_->MotionRecording() || status_->ScheduledRecording());
  const std::string question =
      Text("ip_confirmDelete") + (recording ? "\n" + Text("ip_deleteWhileRecording") : "");
  // No deletion unless the user confirms.
  if (!MessageBoxes::Question(this, Q(question), Q(Text("ply_10")))) return;
  store_->Delete(logic_.Items()[logic_.Current()].name);
}

void CamerasPage::ApplyTexts() {
  setWindowTitle(TitleText(Text("cam_1")));
  TitleLabel()->setText(Q(Text("cam_6")));
  listTitle_->setText(Q(Text("cam_8")));
  motionLabel_->setText(Q(Text("mdt_11")));
  settingsLabel_->setText(Q(Text("cam_7")));
  schedulerLabel_->setText(Q(Text("shd_25")));
  recordLabel_->setText(
      Q(Text(logic_.Recording() ? ORVANE_TEXT_KEY("rec_2") : ORVANE_TEXT_KEY("rec_1"))));
  addButton_->setToolTip(Q(Text("hint_addcamera")));
  deleteButton_->setToolTip(Q(Text("hint_delcamera")));
  // The previous flag is restored rather than cleared, so a call made during a Sync does not end
  // that Sync's guard.
  const bool wasSyncing = syncing_;
  syncing_ = true;  // new texts are no clicks
  for (int i = 0; i < list_->count() && i < logic_.Count(); ++i)
    list_->item(i)->setText(ItemText(static_cast<size_t>(i)));
  syncing_ = wasSyncing;
}

// The item's marker and its camera's name in the current language.
QString CamerasPage::ItemText(size_t index) const {
  const CameraListLogic::Item& item = logic_.Items()[index];
  // The item text is its marker followed by the name, so the marker is whatever comes before the
  // last name.size() characters. For example, "* Cam" with the name "Cam" gives the marker "* ". A
  // name longer than the text gives an empty marker.
  const size_t marker = item.text.size() - std::min(item.text.size(), item.name.size());
  return Q(item.text.substr(0, marker) + ShownCameraName(item.name));
}

void CamerasPage::EnableControls() {
  // The base frame's enabling runs first; Sync then sets the list and the buttons from the logic.
  PageFrame::EnableControls();
  logic_.EnableControls();
  Sync();
}

void CamerasPage::DisableControls() {
  PageFrame::DisableControls();
  logic_.DisableControls();
  Sync();
}

bool CamerasPage::HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t) {
  if (code == WM_CAMERA_LISTS) {
    // WM_CAMERA_LISTS with wParam 0 means a new camera list; any other value means a new slot map.
    if (wParam == 0) {
      RebuildCameraList();
    } else {
      ApplySlotMap();
    }
    return true;
  }
  if (code == WM_DEVICE_SETTINGS) {
    OpenDeviceSettings();
    return true;
  }
  if (code == WM_VIDEO_INPUTS) {
    if (status_ != nullptr) tools_.LoadVideoInputs(status_->VideoInputsText());
    return true;
  }
  // In the passive camera frame mode the state message is left unhandled, so false is returned for
  // it.
  if (code == WM_SERVICE_STATE && !CameraFramePassive()) {
    UpdateRecordingState();
    return true;
  }
  return false;
}

bool CamerasPage::RunHotKey(std::string_view action) {
  if (action == "ActionRecordStartStop") {
    RecordClick();
    return true;
  }
  if (action == "ActionIpCameraAdd" || action == "ActionIpCameraDelete") {
    const bool add = action == "ActionIpCameraAdd";
    // Both the logic and the button must allow the action; a disabled action still counts as
    // handled.
    if (add ? logic_.AddEnabled() && addButton_->isEnabled()
            : logic_.DeleteEnabled() && deleteButton_->isEnabled()) {
      add ? OpenCameraSettings(true) : DeleteIpCamera();
    }
    return true;
  }
  if (action == "ActionShowCamSettings") {
    CameraSettingsClick();
    return true;
  }
  if (action == "ActionShowMD") {
    MotionSettingsClick();
    return true;
  }
  if (action == "ActionShowScheduler") {
    SchedulerClick();
    return true;
  }
  return false;
}

void CamerasPage::PageShown() {
  logic_.PageShown();
  Sync();
}

void CamerasPage::RebuildCameraList() {
  // Without a status tracker, the logic gets an empty list text.
  logic_.RebuildCameraList(status_ != nullptr ? status_->CameraListText() : std::string());
  Sync();
}

void CamerasPage::ApplySlotMap() {
  logic_.ApplySlotMap(status_ != nullptr ? status_->SlotMapText() : std::string());
  Sync();
}

void CamerasPage::UpdateRecordingState() {
  logic_.UpdateRecordingState(status_ != nullptr && status_->ManualRecording());
  Sync();
}

void CamerasPage::SelectSlot(int slot, bool force) {
  logic_.SelectSlot(slot, force);
  Sync();
}

void CamerasPage::QuadClick() {
  logic_.QuadAction();
  Sync();
}

void CamerasPage::RecordClick() {
  // Unlike the other toolbar actions, a record click checks only the gate here; the logic decides
  // the rest.
  if (!GateOpen()) return;
  logic_.RecordClick();
  Sync();
}

void CamerasPage::SchedulerClick() {
  // The scheduler opens only through the callback, and only while its caption is enabled.
  if (schedulerLabel_->isEnabled() && openScheduler_) openScheduler_();
}

void CamerasPage::ItemCheckToggled(QListWidgetItem* item) {
  if (syncing_) return;
  // The current row comes from the list, which may not be the toggled item; the check state comes
  // from the toggled item's own row.
  logic_.SetCurrent(list_->currentRow());
  logic_.SetChecked(list_->row(item), item->checkState() == Qt::Checked);
  logic_.ClickCheck();
  Sync();
}

void CamerasPage::ItemClicked(QListWidgetItem* item) {
  if (syncing_) return;
  logic_.SetCurrent(list_->row(item));
  logic_.ListClick();
  Sync();
}

void CamerasPage::SettingsActionClick() {
  // A network camera opens its own settings window, and only while the caption is enabled. Other
  // cameras go through CameraSettingsClick, which makes its own checks.
  if (logic_.CurrentIsIpCamera()) {
    if (settingsLabel_->isEnabled()) OpenCameraSettings(false);
  } else {
    CameraSettingsClick();
  }
}

void CamerasPage::QueueCommand(const std::string& command) {
  if (poller_ != nullptr) poller_->Enqueue(command);
}

void CamerasPage::SendPreviewControl(int wParam, int lParam) {
  // Both forms are dropped when the page has no owner window.
  if (OwnerWindow() != nullptr) OwnerWindow()->Send(WM_PREVIEW_CONTROL, wParam, lParam);
}

void CamerasPage::PostPreviewControl(int wParam, int lParam) {
  if (OwnerWindow() != nullptr) OwnerWindow()->Post(WM_PREVIEW_CONTROL, wParam, lParam);
}

void CamerasPage::CloseInterfaceGate() {
  if (gate_ != nullptr) gate_->SetOpen(false);
}

void CamerasPage::SetViewButton(int view) {
  if (preview_ != nullptr) preview_->SetViewButton(view);
}

void CamerasPage::SetMainButtons(bool quad, const std::array<bool, 4>& views, bool snapshot) {
  if (preview_ != nullptr) {
    preview_->SetViewButtonsEnabled(quad, views[0], views[1], views[2], views[3], snapshot);
  }
}

void CamerasPage::ShowInformation(const std::string& captionKey, const std::string& textKey) {
  MessageBoxes::Information(this, Q(Text(textKey)), Q(Text(captionKey)));
}

void CamerasPage::SetBusyCursor(bool busy) {
  // Repeated calls with the same value do nothing, so each setOverrideCursor is matched by exactly
  // one restoreOverrideCursor.
  if (busy == busyCursor_) return;
  busyCursor_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void CamerasPage::FocusList() {
  // Focus is set only when the window is visible and the list can take it.
  if (window()->isVisible() && list_->isEnabled() && list_->isVisible()) list_->setFocus();
}

bool CamerasPage::CameraFramePassive() {
  return status_ != nullptr && status_->CameraFramePassive();
}

int CamerasPage::ReadIpCameraCount() {
  return ReadSetting(cfg::kIpCameraCount);
}

bool CamerasPage::MotionIgnored(const std::string& cameraName) {
  // The camera's own motions section is read, and the stated default applies when the key is
  // absent.
  return ReadSetting(cfg::MotionsSection(cameraName), cfg::kMotionIgnore,
                     cfg::kMotionIgnoreDefault);
}

void CamerasPage::CameraSettingsClick() {
  // The window does not open here. Two requests go to the service, and OpenDeviceSettings opens
  // the window when the WM_DEVICE_SETTINGS answer arrives. An open window is raised instead, and
  // no request is sent.
  if (!GateOpen() || !logic_.SettingsEnabled() || !logic_.IconsActive()) return;
  // Network cameras have their own settings window.
  if (logic_.Current() < 0 || logic_.CurrentIsIpCamera()) return;
  if (tools_.RaiseCameraSettings()) return;
  QueueCommand(DeviceSettingsRequest(logic_.Current()));
  QueueCommand(VideoInputsRequest(logic_.Current()));
}

void CamerasPage::OpenDeviceSettings() {
  const std::string text = status_ != nullptr ? status_->DeviceSettingsText() : std::string();
  // An empty settings text tells the user the device gave no settings, and no window opens.
  if (text.empty()) {
    ShowInformation(ORVANE_TEXT_KEY("cam_15"), ORVANE_TEXT_KEY("cam_16"));
    return;
  }
  tools_.ShowCameraSettings(text, logic_.CurrentSlot());
}

void CamerasPage::MotionSettingsClick() {
  if (!GateOpen() || !logic_.MotionSettingsEnabled() || !logic_.IconsActive()) return;
  const int index = logic_.Current();
  // The index is checked against the list, because the maker below reads Items()[index].
  if (index < 0 || index >= logic_.Count()) return;
  tools_.ShowMotionSettings([this, index](QWidget* owner) {
    MotionWindowLinks links;
    links.queue = [this](const std::string& command) { QueueCommand(command); };
    // Four levels are copied from the tracker on each call; without a tracker all four stay 0.
    links.levels = [this] {
      std::array<int, 4> levels{};
      if (status_ != nullptr) {
        const auto stored = status_->MotionLevels();
        for (size_t i = 0; i < levels.size(); ++i) levels[i] = stored[i];
      }
      return levels;
    };
    links.livePicture = [this] {
      // A hidden or missing preview yields a null image; area editors treat that as no live
      // picture.
      return preview_ != nullptr && preview_->isVisible() ? preview_->ShownPicture() : QImage();
    };
    // A motion slot change from the window updates the logic and redraws the page.
    links.setMotionSlot = [this](int slot, bool on) {
      logic_.SetMotionSlot(slot, on);
      Sync();
    };
    return new MotionSettingsDialog(owner, index, logic_.Items()[index].name, logic_.CurrentSlot(),
                                    std::move(links));
  });
}

int CamerasPage::MotionWindowIndex() {
  return tools_.MotionListIndex();
}

void CamerasPage::CloseMotionWindow() {
  tools_.CloseMotionSettings();
}

void CamerasPage::DestroyCameraSettingsWindow() {
  tools_.CloseCameraSettings();
}

bool CamerasPage::GateOpen() const {
  // With no gate set, the gate counts as open.
  return gate_ == nullptr || gate_->IsOpen();
}

void CamerasPage::Sync() {
  syncing_ = true;
  const auto& items = logic_.Items();
  // Extra items are deleted from the end and missing ones appended, so list rows match logic items
  // by index.
  while (list_->count() > static_cast<int>(items.size()))
    delete list_->takeItem(list_->count() - 1);
  while (list_->count() < static_cast<int>(items.size())) {
    auto* item = new QListWidgetItem(list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // A width of 0 leaves the width to the list; only the 17-pixel row height is fixed.
    item->setSizeHint(QSize(0, 17));
  }
  for (size_t i = 0; i < items.size(); ++i) {
    QListWidgetItem* item = list_->item(static_cast<int>(i));
    item->setText(ItemText(i));
    item->setCheckState(items[i].checked ? Qt::Checked : Qt::Unchecked);
  }
  // A current index of -1 clears the current row, and the selection is cleared as well.
  list_->setCurrentRow(logic_.Current());
  if (logic_.Current() < 0) list_->clearSelection();

  // While a slot change is outstanding the list stays disabled, also through the page's enabling.
  SetControlTag(list_, logic_.ListBusy() ? 1 : 0);
  // When the list is neither busy nor active, its enabled state is left as the page's enabling set
  // it.
  if (logic_.ListBusy()) {
    list_->setEnabled(false);
  } else if (logic_.IconsActive()) {
    list_->setEnabled(true);
  }

  const CameraActionPictures pictures = logic_.Pictures();
  const bool active = logic_.IconsActive();
  // Each action is enabled only while the icons are active and the logic allows that action.
  SetActionPicture(recordImage_, recordLabel_, pictures.record, active && logic_.RecordEnabled());
  SetActionPicture(motionImage_, motionLabel_, pictures.motion,
                   active && logic_.MotionSettingsEnabled());
  SetActionPicture(settingsImage_, settingsLabel_, pictures.settings,
                   active && logic_.SettingsEnabled());
  SetActionPicture(schedulerImage_, schedulerLabel_, pictures.scheduler,
                   active && logic_.SchedulerEnabled());
  recordLabel_->setText(
      Q(Text(logic_.Recording() ? ORVANE_TEXT_KEY("rec_2") : ORVANE_TEXT_KEY("rec_1"))));

  // A button is enabled only while icons are active; its tag follows the logic's answer alone.
  const std::array<std::pair<QToolButton*, bool>, 2> buttons = {
      std::pair{addButton_, logic_.AddEnabled()}, std::pair{deleteButton_, logic_.DeleteEnabled()}};
  for (const auto& [button, enabled] : buttons) {
    button->setEnabled(active && enabled);
    SetControlTag(button, enabled ? 0 : 1);
  }
  quadButton_->setEnabled(logic_.QuadAvailable());
  // From here on, item signals count as user actions again.
  syncing_ = false;
}

void CamerasPage::SetActionPicture(QLabel* image, QLabel* label, int picture, bool enabled) {
  image->setPixmap(CameraActionPicture(picture));
  image->setEnabled(enabled);
  image->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  label->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  label->setEnabled(enabled);
  // Tag 1 marks a disabled caption or picture, and 0 an enabled one.
  SetControlTag(label, enabled ? 0 : 1);
  SetControlTag(image, enabled ? 0 : 1);
  // The underline is cleared on disabling, because the hover handler never underlines a disabled
  // caption again.
  if (!enabled) SetUnderline(label, false);
}

}  // namespace orvane
