/*
 * Shows one camera's motion detector settings as read from the settings file and sends them back
 * to the service when saved. The constructor builds the widgets, connects them, fills the lists
 * through ApplyTexts and only then loads the stored values, so every list has items before Load
 * selects one. Any user change enables Save through Modified, which stays silent while loading_ is
 * set. The area editor's previews go out at once through links_.queue; closing without saving
 * sends the stored areas again so that the service drops the previews.
 */
#include "cameras/gui/motion_settings_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "cameras/camera_names.h"
#include "base/settings_catalogue.h"
#include "base/window_messages.h"
#include "cameras/gui/area_editor_dialog.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/motion_settings_text.h"
#include "widgets/message_boxes.h"
#include "widgets/notice_dialog.h"
#include "widgets/window_helpers.h"

namespace orvane {

MotionSettingsDialog::MotionSettingsDialog(QWidget* owner, int listIndex, std::string cameraName,
                                           int slot, MotionWindowLinks links)
    : ToolDialog(owner),
      listIndex_(listIndex),
      cameraName_(std::move(cameraName)),
      slot_(slot),
      links_(std::move(links)) {
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  BuildDetection(layout);
  BuildActionTabs(layout);
  BuildButtons(layout);
  ConnectControls();
  ApplyTexts();
  Load();
}

void MotionSettingsDialog::BuildDetection(QVBoxLayout* layout) {
  cameraLabel_ = new QLabel(this);
  QFont bold = cameraLabel_->font();
  bold.setBold(true);
  cameraLabel_->setFont(bold);
  layout->addWidget(cameraLabel_);
  detection_ = new QCheckBox(this);
  layout->addWidget(detection_);

  thresholdTitle_ = new QLabel(this);
  layout->addWidget(thresholdTitle_);
  auto* thresholdRow = new QHBoxLayout();
  threshold_ = new QSlider(Qt::Horizontal, this);
  // Percent from 0 to 100; RefreshMotionLevel shows the value beside the slider.
  threshold_->setRange(0, 100);
  threshold_->setPageStep(10);
  threshold_->setTickInterval(10);
  threshold_->setTickPosition(QSlider::TicksBelow);
  thresholdValue_ = new QLabel(this);
  thresholdValue_->setMinimumWidth(40);
  thresholdRow->addWidget(threshold_, 1);
  thresholdRow->addWidget(thresholdValue_);
  layout->addLayout(thresholdRow);
  auto* levelRow = new QHBoxLayout();
  levelPicture_ = new QLabel(this);
  // Same size as the pixmap that RefreshMotionLevel paints.
  levelPicture_->setFixedSize(200, 16);
  levelValue_ = new QLabel(this);
  areaButton_ = new QPushButton(this);
  // Keeps Enter on Save, the default button, rather than opening the area editor.
  areaButton_->setAutoDefault(false);
  levelRow->addWidget(levelPicture_);
  levelRow->addWidget(levelValue_);
  levelRow->addStretch(1);
  levelRow->addWidget(areaButton_);
  layout->addLayout(levelRow);
}

void MotionSettingsDialog::BuildActionTabs(QVBoxLayout* layout) {
  tabs_ = new QTabWidget(this);
  auto* recordTab = new QWidget(tabs_);
  auto* recordLayout = new QFormLayout(recordTab);
  record_ = new QCheckBox(recordTab);
  stopTitle_ = new QLabel(recordTab);
  stopAfter_ = new QComboBox(recordTab);
  recordLayout->addRow(record_);
  recordLayout->addRow(stopTitle_, stopAfter_);
  auto* mailTab = new QWidget(tabs_);
  auto* mailLayout = new QFormLayout(mailTab);
  mail_ = new QCheckBox(mailTab);
  address_ = new QLineEdit(mailTab);
  intervalTitle_ = new QLabel(mailTab);
  interval_ = new QComboBox(mailTab);
  pictureTitle_ = new QLabel(mailTab);
  picture_ = new QComboBox(mailTab);
  formatTitle_ = new QLabel(mailTab);
  format_ = new QComboBox(mailTab);
  firstOnly_ = new QCheckBox(mailTab);
  mailLayout->addRow(mail_, address_);
  mailLayout->addRow(intervalTitle_, interval_);
  mailLayout->addRow(pictureTitle_, picture_);
  mailLayout->addRow(formatTitle_, format_);
  mailLayout->addRow(firstOnly_);
  // Titles stay empty here; UpdateDependants names tab 0 (record) and tab 1 (mail) by these
  // indices.
  tabs_->addTab(recordTab, QString());
  tabs_->addTab(mailTab, QString());
  layout->addWidget(tabs_);
}

void MotionSettingsDialog::BuildButtons(QVBoxLayout* layout) {
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  save_ = new QPushButton(this);
  save_->setDefault(true);
  cancel_ = new QPushButton(this);
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
}

void MotionSettingsDialog::ConnectControls() {
  // Each box refreshes which controls are enabled before Save is enabled, so the tab marks follow
  // at once.
  for (QCheckBox* box : {detection_, record_, mail_, firstOnly_}) {
    connect(box, &QCheckBox::toggled, this, [this] {
      UpdateDependants();
      Modified();
    });
  }
  for (QComboBox* list : {stopAfter_, interval_, picture_, format_}) {
    connect(list, &QComboBox::currentIndexChanged, this, &MotionSettingsDialog::Modified);
  }
  // textEdited fires only for typing, so setText in Load does not count as a change.
  connect(address_, &QLineEdit::textEdited, this, &MotionSettingsDialog::Modified);
  connect(threshold_, &QSlider::valueChanged, this, [this] {
    RefreshMotionLevel();
    Modified();
  });
  connect(areaButton_, &QPushButton::clicked, this, &MotionSettingsDialog::OpenAreaEditor);
  connect(save_, &QPushButton::clicked, this, [this] { SaveClicked(); });
  // Cancel goes through close(), so closeEvent can restore the stored areas.
  connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
}

void MotionSettingsDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("mdt_11")));
  detection_->setText(Q(Text("mdt_turnOn")));
  thresholdTitle_->setText(Q(Text("mdt_threshold")));
  areaButton_->setText(Q(Text("mdt_areaButton")));
  areaButton_->setToolTip(Q(Text("mdt_areaButtonHint")));
  record_->setText(Q(Text("mdt_startRecord")));
  stopTitle_->setText(Q(Text("mdt_stopRecord")));
  mail_->setText(Q(Text("push_enabled_notify")));
  intervalTitle_->setText(Q(Text("mdt_emailInterval")));
  pictureTitle_->setText(Q(Text("mdt_emailPicture")));
  formatTitle_->setText(Q(Text("mdt_emailFormat")));
  firstOnly_->setText(Q(Text("mdt_emailDigest")));
  save_->setText(Q(Text("btn_12")));
  cancel_->setText(Q(Text("btn_5")));
  // Refills a list in the current language but keeps its selection. The blocker stops the clear
  // and refill from reaching Modified. On the first call the list is empty, so the index is -1 and
  // stays unset until Load.
  const auto fillList = [](QComboBox* list, const std::vector<QString>& items) {
    const int current = list->currentIndex();
    const QSignalBlocker block(list);
    list->clear();
    for (const QString& item : items) list->addItem(item);
    list->setCurrentIndex(current);
  };
  const QString minute = Q(Text("minute"));
  const QString minutes = Q(Text("minutes"));
  fillList(stopAfter_, {"1 " + minute, "2 " + minutes, "5 " + minutes});
  fillList(interval_, {"5 " + minutes, "15 " + minutes, "30 " + minutes, "1 " + Q(Text("hour"))});
  fillList(picture_,
           {Q(Text("Picture_None")), Q(Text("Picture_Small")), Q(Text("Picture_FullSize"))});
  fillList(format_, {Q(Text("mdt_email_format_text")), Q(Text("mdt_email_format_html"))});
  UpdateDependants();
}

void MotionSettingsDialog::Load() {
  // The setters below emit the signals connected earlier; loading_ keeps Modified from enabling
  // Save.
  loading_ = true;
  const MotionWindowValues v = ReadMotionWindowValues(cameraName_);
  const std::string shown = ShownCameraName(cameraName_);
  // Slot 2 gives "[2]  " before the shown name; a negative slot gives the name alone.
  cameraLabel_->setText(Q(slot_ >= 0 ? "[" + std::to_string(slot_) + "]  " + shown : shown));
  detection_->setChecked(v.detectionOn);
  threshold_->setValue(v.threshold);
  areaText_ = v.areaText;
  // Kept apart from areaText_ so that closeEvent can send the saved areas again after previews.
  storedAreaText_ = v.areaText;
  record_->setChecked(v.record);
  stopAfter_->setCurrentIndex(v.stopChoice);
  mail_->setChecked(v.mail);
  address_->setText(Q(v.address));
  interval_->setCurrentIndex(v.intervalChoice);
  picture_->setCurrentIndex(v.pictureChoice);
  format_->setCurrentIndex(v.formatChoice);
  firstOnly_->setChecked(v.firstMotionOnly);
  // Called directly because setChecked emits toggled only on a change, so values equal to the
  // defaults would leave the dependants as they were.
  UpdateDependants();
  RefreshMotionLevel();
  // Set last, after every setter has run, so the window opens with nothing to save.
  save_->setEnabled(false);
  loading_ = false;
}

void MotionSettingsDialog::UpdateDependants() {
  const bool recordOn = record_->isChecked();
  stopTitle_->setEnabled(recordOn);
  stopAfter_->setEnabled(recordOn);
  const bool mailOn = mail_->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{address_, intervalTitle_, interval_, pictureTitle_, picture_,
                                       formatTitle_, format_, firstOnly_}) {
    w->setEnabled(mailOn);
  }
  // A "+" after the title marks an action that is switched on; otherwise a space keeps the width.
  tabs_->setTabText(0, Q("  " + Text("RecordUC") + " " + (recordOn ? "+" : " ")));
  tabs_->setTabText(1, Q("  " + Text("EmailUC") + " " + (mailOn ? "+" : " ")));
}

void MotionSettingsDialog::Modified() {
  if (!loading_) save_->setEnabled(true);
}

bool MotionSettingsDialog::HandleServiceMessage(uint32_t code, uintptr_t, intptr_t) {
  // Other codes return false, so they are left to other handlers.
  if (code != WM_MOTION_LEVELS) return false;
  RefreshMotionLevel();
  return true;
}

void MotionSettingsDialog::RefreshMotionLevel() {
  const int t = threshold_->value();
  int level = 0;
  // Only slots 1 to 4 have a level, read at index slot - 1; slot 3 reads levels()[2]. Any other
  // slot, or no levels link, shows 0.
  if (links_.levels && slot_ >= 1 && slot_ <= 4) level = links_.levels()[slot_ - 1];
  thresholdValue_->setText(QString::number(t) + " %");
  levelValue_->setText(QString::number(level) + " %");
  const LevelBar bar = LevelBarFor(t, level);
  QPixmap picture(200, 16);
  picture.fill(Qt::white);
  QPainter p(&picture);
  // LevelBarFor gives the widths: a grey full-height band, a blue bar 8 pixels high from y 4, and
  // a red span drawn only when it has width.
  p.fillRect(0, 0, bar.grey, 16, QColor(226, 223, 217));
  p.fillRect(0, 4, bar.blue, 8, Qt::blue);
  if (bar.redTo > bar.redFrom) p.fillRect(bar.redFrom, 4, bar.redTo - bar.redFrom, 8, Qt::red);
  p.end();
  levelPicture_->setPixmap(picture);
}

MotionWindowValues MotionSettingsDialog::Values() const {
  MotionWindowValues v;
  v.detectionOn = detection_->isChecked();
  v.threshold = threshold_->value();
  // The areas come from the member, not a widget: the area editor's last accepted text.
  v.areaText = areaText_;
  v.record = record_->isChecked();
  v.stopChoice = stopAfter_->currentIndex();
  v.mail = mail_->isChecked();
  v.address = address_->text().toStdString();
  v.intervalChoice = interval_->currentIndex();
  v.pictureChoice = picture_->currentIndex();
  v.formatChoice = format_->currentIndex();
  v.firstMotionOnly = firstOnly_->isChecked();
  return v;
}

void MotionSettingsDialog::SetAreaText(const std::string& text) {
  areaText_ = text;
  Modified();
}

void MotionSettingsDialog::SendAreaPreview(const std::string& areaText) {
  if (links_.queue) links_.queue(MotionSettings(BuildAreaPreview(slot_, areaText)));
  // Set even without a queue link, so a later close still tries to restore the stored areas.
  previewSent_ = true;
}

void MotionSettingsDialog::closeEvent(QCloseEvent* event) {
  // Once restored, the flag is cleared so that a second close sends nothing more.
  if (previewSent_ && !saved_) {
    SendAreaPreview(storedAreaText_);
    previewSent_ = false;
  }
  ToolDialog::closeEvent(event);
}

void MotionSettingsDialog::OpenAreaEditor() {
  AreaEditorDialog editor(this, areaText_, links_.livePicture,
                          [this](const std::string& text) { SendAreaPreview(text); });
  if (editor.exec() == QDialog::Accepted) SetAreaText(editor.AreaText());
}

bool MotionSettingsDialog::SaveClicked() {
  const MotionWindowValues v = Values();
  // Declining the tip keeps the window open with nothing sent.
  if (NeedsDetectionTip(v)) {
    if (!NoticeDialog::Confirm(this, Q(Text("notify_tips")), Q(Text("mdt_tipTurnMotionDetectorOn")),
                               std::string(cfg::kMotionDetectorTip))) {
      return false;
    }
  }
  if (v.mail) {
    const AlertAddressCheck check = CheckAlertAddress(v.address);
    if (check != AlertAddressCheck::kValid) {
      // An empty address has its own message; every other failed check shows the shared text.
      MessageBoxes::Warning(this, check == AlertAddressCheck::kEmpty
                                      ? QString("Email address cannot be empty.")
                                      : Q(Text("reg_6")));
      address_->setFocus();
      return false;
    }
  }
  if (links_.setMotionSlot) links_.setMotionSlot(slot_, v.detectionOn);
  if (links_.queue) links_.queue(MotionCommand(slot_, v));
  // Set before close() so that closeEvent does not send the stored areas over the ones just saved.
  saved_ = true;
  close();
  return true;
}

}  // namespace orvane
