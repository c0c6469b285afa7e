#include "cameras/gui/cameras_page.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/event_log.h"
#include "base/l10n.h"
#include "base/netcam_catalogue.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "cameras/camera_test_state.h"
#include "cameras/gui/ip_camera_window.h"
#include "cameras/ip_camera_store.h"
#include "cameras/gui/camera_settings_dialog.h"
#include "cameras/gui/motion_settings_dialog.h"
#include "preview/gui/preview_panel.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/interface_gate.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "widgets/control_tags.h"
#include "widgets/message_boxes.h"

namespace orvane {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The pictures of the toolbar actions, by index: 0/1 motion settings, 2/3/7 record (idle,
// recording, greyed), 4/8 camera settings, 5/9 scheduler; the second of each pair is greyed.
QPixmap ActionPicture(int index) {
  const bool greyed = index == 1 || index >= 7;
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = greyed ? QColor(160, 160, 160) : QColor(40, 70, 130);
  p.setPen(QPen(ink, 2));
  switch (index) {
    case 0:
    case 1:  // a figure in motion: three trailing strokes and a dot
      p.drawLine(4, 10, 14, 10);
      p.drawLine(2, 16, 14, 16);
      p.drawLine(4, 22, 14, 22);
      p.setBrush(ink);
      p.drawEllipse(QPoint(22, 16), 6, 6);
      break;
    case 2:
    case 7:  // record: a filled circle
      p.setPen(Qt::NoPen);
      p.setBrush(greyed ? ink : QColor(210, 30, 30));
      p.drawEllipse(QPoint(16, 16), 10, 10);
      break;
    case 3:  // recording: a stop square
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(210, 30, 30));
      p.drawRect(7, 7, 18, 18);
      break;
    case 4:
    case 8:  // camera settings: a camera body with its lens
      p.drawRoundedRect(3, 9, 26, 17, 3, 3);
      p.drawRect(10, 5, 8, 4);
      p.drawEllipse(QPoint(16, 17), 5, 5);
      break;
    default:  // scheduler: a clock face
      p.drawEllipse(QPoint(16, 16), 12, 12);
      p.drawLine(16, 16, 16, 8);
      p.drawLine(16, 16, 22, 19);
      break;
  }
  return pixmap;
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
    if (gateOpen_()) QListWidget::mousePressEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!gateOpen_()) return;
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before) keyMoved_(currentRow());
  }

 private:
  std::function<bool()> gateOpen_;
  std::function<void(int)> keyMoved_;
};

QLabel* ActionLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->installEventFilter(parent);
  return label;
}

}  // namespace

CamerasPage::CamerasPage(QWidget* parentSheet, IMainWindowLink* ownerWindow)
    : PageFrame(parentSheet, ownerWindow) {
  setObjectName("TManyCamerasFrame");
  QWidget* content = Content();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(10, 4, 10, 6);

  auto* titleRow = new QHBoxLayout();
  listTitle_ = new QLabel(content);
  listTitle_->setObjectName("LListTitle");
  titleRow->addWidget(listTitle_, 1);
  addButton_ = new QToolButton(content);
  addButton_->setObjectName("btnIPCameraAdd");
  addButton_->setFixedSize(24, 24);
  addButton_->setIcon(QIcon::fromTheme("list-add"));
  if (addButton_->icon().isNull()) addButton_->setText("+");
  deleteButton_ = new QToolButton(content);
  deleteButton_->setObjectName("btnIPCameraDelete");
  deleteButton_->setFixedSize(24, 24);
  deleteButton_->setIcon(QIcon::fromTheme("list-remove"));
  if (deleteButton_->icon().isNull()) deleteButton_->setText("-");
  titleRow->addWidget(addButton_);
  titleRow->addWidget(deleteButton_);
  layout->addLayout(titleRow);

  list_ = new CamerasListWidget(
      content, [this] { return GateOpen(); },
      [this](int row) {
        logic_.SetCurrent(row);
        logic_.ListClick();
        Sync();
      });
  list_->setObjectName("CamerasList");
  list_->setUniformItemSizes(true);
  layout->addWidget(list_, 1);
  connect(list_, &QListWidget::itemChanged, this, &CamerasPage::ItemCheckToggled);
  connect(list_, &QListWidget::itemClicked, this, &CamerasPage::ItemClicked);

  toolbar_ = new QWidget(content);
  toolbar_->setObjectName("ToolbarPanel");
  toolbar_->setMouseTracking(true);
  toolbar_->installEventFilter(this);
  auto* actions = new QHBoxLayout(toolbar_);
  actions->setContentsMargins(0, 0, 0, 0);
  const auto addAction = [&](QLabel*& image, QLabel*& label, const char* imageName,
                             const char* labelName) {
    image = ActionLabel(toolbar_, imageName);
    image->setFixedSize(30, 34);
    image->setAlignment(Qt::AlignCenter);
    image->installEventFilter(this);
    label = ActionLabel(toolbar_, labelName);
    // Four actions share the page's width: their captions wrap onto two lines rather than clip.
    label->setWordWrap(true);
    label->installEventFilter(this);
    actions->addWidget(image);
    actions->addWidget(label);
  };
  addAction(recordImage_, recordLabel_, "Img_Record", "LRecord");
  addAction(motionImage_, motionLabel_, "Img_MotionSettings", "LMotionSettings");
  addAction(settingsImage_, settingsLabel_, "Img_Settings", "LSettings");
  addAction(schedulerImage_, schedulerLabel_, "Img_sheduler", "LSheduler");
  actions->addStretch(1);
  layout->addWidget(toolbar_);

  quadButton_ = new QPushButton(content);
  quadButton_->setObjectName("BQuad");
  quadButton_->hide();
  connect(quadButton_, &QPushButton::clicked, this, &CamerasPage::QuadClick);

  testState_ = std::make_shared<CameraTestState>();
  store_ = std::make_unique<IpCameraStore>([this] {
    if (OwnerWindow() != nullptr) OwnerWindow()->Post(WM_RESTART_SERVICE, 0, 0);
  });
  connect(addButton_, &QToolButton::clicked, this, [this] { OpenCameraSettings(true); });
  connect(deleteButton_, &QToolButton::clicked, this, &CamerasPage::DeleteIpCamera);

  ApplyTexts();
  Sync();
}

CamerasPage::~CamerasPage() {
  SetBusyCursor(false);
  delete ipWindow_;
}

void CamerasPage::SetServiceLink(StatusTracker* status, ServicePoller* poller,
                                 InterfaceGate* gate) {
  status_ = status;
  poller_ = poller;
  gate_ = gate;
  // Runs on the poller thread; the test window takes the state on its timer.
  if (poller_ != nullptr) {
    poller_->SetTextReplyHandler(
        'X', [state = testState_](std::string_view argument) { state->HandleReply(argument); });
  }
}

void CamerasPage::OpenCameraSettings(bool add) {
  if (!add && !logic_.CurrentIsIpCamera()) return;
  delete ipWindow_;
  NetcamCatalogue catalogue;
  if (const std::string error = catalogue.Load(NetcamCataloguePath()); !error.empty()) {
    WriteLog("Cameras", error, 1);
  }
  ipWindow_ = new IpCameraWindow(window(), std::move(catalogue), *testState_, *store_,
                                 [this](const std::string& command) { QueueCommand(command); });
  ipWindow_->SetSlotTag(logic_.CurrentSlot());
  if (add) {
    ipWindow_->SetNewCamera();
    IpCameraRecord record = ipWindow_->GetRecord();
    record.name = NetworkCameraName(store_->Count() + 1);
    ipWindow_->LoadRecord(record);
    ipWindow_->SetListIndex(logic_.Count());
  } else {
    IpCameraRecord record;
    const std::string name = logic_.Items()[logic_.Current()].name;
    if (store_->Read(name, record)) {
      record.name = name;
      ipWindow_->LoadRecord(record);
    }
    ipWindow_->SetListIndex(logic_.Current());
  }
  ipWindow_->show();
}

void CamerasPage::DeleteIpCamera() {
  if (!logic_.CurrentIsIpCamera()) return;
  if (!MessageBoxes::Question(this, Q(Text("ip_confirmDelete")), Q(Text("ply_10")))) return;
  store_->Delete(logic_.Items()[logic_.Current()].name);
}

void CamerasPage::ApplyTexts() {
  setWindowTitle(Q(Text("cam_1")));
  TitleLabel()->setText(Q(Text("cam_6")));
  listTitle_->setText(Q(Text("cam_8")));
  motionLabel_->setText(Q(Text("mdt_11")));
  settingsLabel_->setText(Q(Text("cam_7")));
  schedulerLabel_->setText(Q(Text("shd_25")));
  recordLabel_->setText(
      Q(Text(logic_.Recording() ? ORVANE_TEXT_KEY("rec_2") : ORVANE_TEXT_KEY("rec_1"))));
  addButton_->setToolTip(Q(Text("hint_addcamera")));
  deleteButton_->setToolTip(Q(Text("hint_delcamera")));
}

void CamerasPage::EnableControls() {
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
    if (cameraSettings_ && status_ != nullptr) {
      cameraSettings_->LoadCrossbar(status_->VideoInputsText());
    }
    return true;
  }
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
  if (!GateOpen()) return;
  logic_.RecordClick();
  Sync();
}

void CamerasPage::SchedulerClick() {
  if (schedulerLabel_->isEnabled() && openScheduler_) openScheduler_();
}

void CamerasPage::ItemCheckToggled(QListWidgetItem* item) {
  if (syncing_) return;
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

bool CamerasPage::eventFilter(QObject* watched, QEvent* event) {
  const std::array<std::pair<QLabel*, QLabel*>, 4> actions = {
      std::pair{recordImage_, recordLabel_}, std::pair{motionImage_, motionLabel_},
      std::pair{settingsImage_, settingsLabel_}, std::pair{schedulerImage_, schedulerLabel_}};
  for (const auto& [image, label] : actions) {
    if (watched != image && watched != label) continue;
    if (event->type() == QEvent::Enter && label->isEnabled()) {
      QFont font = label->font();
      font.setUnderline(true);
      label->setFont(font);
    } else if (event->type() == QEvent::Leave) {
      QFont font = label->font();
      font.setUnderline(false);
      label->setFont(font);
    } else if (event->type() == QEvent::MouseButtonPress && label == recordLabel_) {
      RecordClick();
      return true;
    } else if (event->type() == QEvent::MouseButtonPress && label == settingsLabel_) {
      if (logic_.CurrentIsIpCamera()) {
        if (label->isEnabled()) OpenCameraSettings(false);
      } else {
        CameraSettingsClick();
      }
      return true;
    } else if (event->type() == QEvent::MouseButtonPress && label == motionLabel_) {
      MotionSettingsClick();
      return true;
    } else if (event->type() == QEvent::MouseButtonPress && label == schedulerLabel_) {
      SchedulerClick();
      return true;
    }
  }
  return PageFrame::eventFilter(watched, event);
}

void CamerasPage::QueueCommand(const std::string& command) {
  if (poller_ != nullptr) poller_->Enqueue(command);
}

void CamerasPage::SendPreviewControl(int wParam, int lParam) {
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
  if (busy == busyCursor_) return;
  busyCursor_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void CamerasPage::FocusList() {
  if (window()->isVisible() && list_->isEnabled() && list_->isVisible()) list_->setFocus();
}

bool CamerasPage::CameraFramePassive() {
  return status_ != nullptr && status_->CameraFramePassive();
}

int CamerasPage::ReadIpCameraCount() {
  return ReadSetting("IpCameras", "n", 0);
}

bool CamerasPage::MotionIgnored(const std::string& cameraName) {
  return ReadSetting("Motions|" + cameraName, "Ignore", true);
}

void CamerasPage::CameraSettingsClick() {
  if (!GateOpen() || !logic_.SettingsEnabled() || !logic_.IconsActive()) return;
  // Network cameras have their own settings window.
  if (logic_.Current() < 0 || logic_.CurrentIsIpCamera()) return;
  if (cameraSettings_) {
    cameraSettings_->show();
    cameraSettings_->raise();
    return;
  }
  QueueCommand(DeviceSettingsRequest(logic_.Current()));
  QueueCommand(VideoInputsRequest(logic_.Current()));
}

void CamerasPage::OpenDeviceSettings() {
  const std::string text = status_ != nullptr ? status_->DeviceSettingsText() : std::string();
  if (text.empty()) {
    ShowInformation(ORVANE_TEXT_KEY("cam_15"), ORVANE_TEXT_KEY("cam_16"));
    return;
  }
  if (!cameraSettings_) {
    cameraSettings_ = new CameraSettingsDialog(
        window(), [this](const std::string& command) { QueueCommand(command); },
        static_cast<uint64_t>(window()->winId()));
  }
  cameraSettings_->LoadDeviceSettings(text, logic_.CurrentSlot());
  cameraSettings_->show();
  cameraSettings_->raise();
}

void CamerasPage::MotionSettingsClick() {
  if (!GateOpen() || !logic_.MotionSettingsEnabled() || !logic_.IconsActive()) return;
  const int index = logic_.Current();
  if (index < 0 || index >= logic_.Count()) return;
  if (!motionSettings_) {
    MotionWindowLinks links;
    links.queue = [this](const std::string& command) { QueueCommand(command); };
    links.levels = [this] {
      std::array<int, 4> levels{};
      if (status_ != nullptr) {
        const auto stored = status_->MotionLevels();
        for (size_t i = 0; i < levels.size(); ++i) levels[i] = stored[i];
      }
      return levels;
    };
    links.livePicture = [this] {
      return preview_ != nullptr && preview_->isVisible() ? preview_->ShownPicture() : QImage();
    };
    links.setMotionSlot = [this](int slot, bool on) {
      logic_.SetMotionSlot(slot, on);
      Sync();
    };
    motionSettings_ = new MotionSettingsDialog(window(), index, logic_.Items()[index].name,
                                               logic_.CurrentSlot(), std::move(links));
  }
  motionSettings_->show();
  motionSettings_->raise();
}

CameraSettingsDialog* CamerasPage::CameraSettings() const {
  return cameraSettings_.data();
}

MotionSettingsDialog* CamerasPage::MotionSettings() const {
  return motionSettings_.data();
}

int CamerasPage::MotionWindowIndex() {
  return motionSettings_ ? motionSettings_->ListIndex() : -1;
}

void CamerasPage::CloseMotionWindow() {
  if (motionSettings_) motionSettings_->close();
}

void CamerasPage::DestroyCameraSettingsWindow() {
  if (cameraSettings_) cameraSettings_->close();
}

bool CamerasPage::GateOpen() const {
  return gate_ == nullptr || gate_->IsOpen();
}

void CamerasPage::Sync() {
  syncing_ = true;
  const auto& items = logic_.Items();
  while (list_->count() > static_cast<int>(items.size()))
    delete list_->takeItem(list_->count() - 1);
  while (list_->count() < static_cast<int>(items.size())) {
    auto* item = new QListWidgetItem(list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setSizeHint(QSize(0, 17));
  }
  for (size_t i = 0; i < items.size(); ++i) {
    QListWidgetItem* item = list_->item(static_cast<int>(i));
    item->setText(QString::fromStdString(items[i].text));
    item->setCheckState(items[i].checked ? Qt::Checked : Qt::Unchecked);
  }
  list_->setCurrentRow(logic_.Current());
  if (logic_.Current() < 0) list_->clearSelection();

  // While a slot change is outstanding the list stays disabled, also through the page's enabling.
  SetControlTag(list_, logic_.ListBusy() ? 1 : 0);
  if (logic_.ListBusy()) {
    list_->setEnabled(false);
  } else if (logic_.IconsActive()) {
    list_->setEnabled(true);
  }

  const CameraActionPictures pictures = logic_.Pictures();
  const bool active = logic_.IconsActive();
  SetActionPicture(recordImage_, recordLabel_, pictures.record, active && logic_.RecordEnabled());
  SetActionPicture(motionImage_, motionLabel_, pictures.motion,
                   active && logic_.MotionSettingsEnabled());
  SetActionPicture(settingsImage_, settingsLabel_, pictures.settings,
                   active && logic_.SettingsEnabled());
  SetActionPicture(schedulerImage_, schedulerLabel_, pictures.scheduler,
                   active && logic_.SchedulerEnabled());
  recordLabel_->setText(
      Q(Text(logic_.Recording() ? ORVANE_TEXT_KEY("rec_2") : ORVANE_TEXT_KEY("rec_1"))));

  const std::array<std::pair<QToolButton*, bool>, 2> buttons = {
      std::pair{addButton_, logic_.AddEnabled()}, std::pair{deleteButton_, logic_.DeleteEnabled()}};
  for (const auto& [button, enabled] : buttons) {
    button->setEnabled(active && enabled);
    SetControlTag(button, enabled ? 0 : 1);
  }
  quadButton_->setEnabled(logic_.QuadAvailable());
  syncing_ = false;
}

void CamerasPage::SetActionPicture(QLabel* image, QLabel* label, int picture, bool enabled) {
  image->setPixmap(ActionPicture(picture));
  image->setEnabled(enabled);
  image->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  label->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  label->setEnabled(enabled);
  SetControlTag(label, enabled ? 0 : 1);
  SetControlTag(image, enabled ? 0 : 1);
  if (!enabled) {
    QFont font = label->font();
    font.setUnderline(false);
    label->setFont(font);
  }
}

}  // namespace orvane
