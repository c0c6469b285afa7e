/*
 * Builds the camera settings window around CameraSettingsLogic and serves as that logic's host:
 * the logic issues commands through QueueCommand and stores values through WriteSetting.
 * LoadDeviceSettings adds one row of controls for each property the logic reports as new, and
 * LoadCrossbar fills the video input list. A user change goes to the logic, and ShowRowValues then
 * redraws every row from it. showing_ is set while controls are filled from the logic, so their
 * signals do not act back on it. Each way of closing reaches closeEvent, which calls logic_.Close
 * once.
 */
#include "cameras/gui/camera_settings_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/settings.h"
#include "cameras/camera_names.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

CameraSettingsDialog::CameraSettingsDialog(QWidget* owner, Queue queue, uint64_t mainWindowId)
    : ToolDialog(owner), queue_(std::move(queue)), mainWindowId_(mainWindowId) {
  auto* layout = new QVBoxLayout(this);
  cameraName_ = new QLabel(this);
  cameraName_->setObjectName("cameraNameLabel");
  QFont bold = cameraName_->font();
  bold.setBold(true);
  cameraName_->setFont(bold);
  layout->addWidget(cameraName_);

  inputGroup_ = new QGroupBox(this);
  inputGroup_->setObjectName("inputGroup");
  auto* inputLayout = new QVBoxLayout(inputGroup_);
  inputs_ = new QComboBox(inputGroup_);
  inputLayout->addWidget(inputs_);
  inputGroup_->hide();  // until the service names the inputs
  layout->addWidget(inputGroup_);

  auto* rowsBox = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rowsBox);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rowsBox);
  layout->addStretch(1);

  auto* buttons = new QHBoxLayout();
  default_ = new QPushButton(this);
  driverDialog_ = new QPushButton(this);
  save_ = new QPushButton(this);
  // Save stays disabled until an input choice, Default or a row change enables it.
  save_->setEnabled(false);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName("cancelButton");
  // Neither button becomes the default on focus; Enter is handled in keyPressEvent, which saves.
  for (QPushButton* button : {default_, driverDialog_}) button->setAutoDefault(false);
  // Whether the driver button shows is decided once here, from CameraSettingsLogic alone.
  driverDialog_->setVisible(CameraSettingsLogic::OffersDriverDialog());
  buttons->addWidget(default_);
  buttons->addWidget(driverDialog_);
  buttons->addStretch(1);
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // activated fires only on a user choice, and showing_ also guards against the list being filled
  // in LoadCrossbar.
  connect(inputs_, &QComboBox::activated, this, [this](int index) {
    if (showing_) return;
    logic_.ChooseInput(index);
    save_->setEnabled(true);
  });
  connect(default_, &QPushButton::clicked, this, [this] {
    logic_.RestoreDefaults();
    save_->setEnabled(true);
  });
  // The driver dialog gets the main window's id, and this window closes straight after.
  connect(driverDialog_, &QPushButton::clicked, this, [this] {
    logic_.OpenDriverDialog(mainWindowId_);
    close();
  });
  connect(save_, &QPushButton::clicked, this, &CameraSettingsDialog::SaveClicked);
  connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
  // Wide enough for the 340-pixel track bars plus their Auto boxes.
  setMinimumWidth(463);
  ApplyTexts();
}

CameraSettingsDialog::~CameraSettingsDialog() = default;

// Both loops stop at the shorter of the widget list and the logic's list, so rows or inputs not
// yet built are skipped.
void CameraSettingsDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("cam_7")));
  inputGroup_->setTitle(Q(" " + Text("cam_2") + " "));
  default_->setText(Q(Text("btn_13")));
  save_->setText(Q(Text("btn_12")));
  cancel_->setText(Q(Text("btn_5")));
  driverDialog_->setText(Q(Text("cameraStandardDialog")));
  for (size_t i = 0; i < rows_.size() && i < logic_.Rows().size(); ++i) {
    RowControls& row = rows_[i];
    row.autoBox->setText(Q(Text("cam_11")));
    // A row has either a title (track bar rows) or a switch box (on/off rows), so only one of the
    // next two lines acts.
    const QString name = Q(ShownPropertyName(logic_.Rows()[i].property.name));
    if (row.title) row.title->setText(name);
    if (row.switchBox) row.switchBox->setText(name);
  }
  for (int i = 0; i < inputs_->count() && i < static_cast<int>(logic_.Inputs().size()); ++i)
    inputs_->setItemText(i, Q(ShownPropertyName(logic_.Inputs()[i])));
}

// When Load returns false, the dialog is left unchanged. Otherwise `added` lists the logic rows
// that are new, and a control row is appended for each one. All values are then shown again and
// the window is resized to fit.
void CameraSettingsDialog::LoadDeviceSettings(const std::string& text, int slot) {
  std::vector<size_t> added;
  if (!logic_.Load(text, slot, &added)) return;
  cameraName_->setText(Q(logic_.Caption()));
  for (const size_t row : added) AddRow(row);
  ShowRowValues();
  adjustSize();
}

// The list is refilled under showing_, so clearing it and setting the current index cannot count
// as a choice. The group becomes visible only after the first successful load.
void CameraSettingsDialog::LoadCrossbar(const std::string& text) {
  if (!logic_.LoadInputs(text)) return;
  showing_ = true;
  inputs_->clear();
  for (const std::string& name : logic_.Inputs()) inputs_->addItem(Q(ShownPropertyName(name)));
  inputs_->setCurrentIndex(logic_.Input());
  showing_ = false;
  inputGroup_->show();
  adjustSize();
}

// rows_[i] must stand for logic_.Rows()[i]. Rows are appended in the order Load reports them, and
// TrackBar, SwitchBox and AutoBox rely on that pairing.
void CameraSettingsDialog::AddRow(size_t index) {
  const CameraSettingsLogic::Row& row = logic_.Rows()[index];
  RowControls controls;
  controls.frame = new QWidget(this);
  auto* layout = new QHBoxLayout(controls.frame);
  layout->setContentsMargins(0, 0, 0, 0);
  if (row.IsSwitch()) {
    controls.switchBox = new QCheckBox(Q(ShownPropertyName(row.property.name)), controls.frame);
    layout->addWidget(controls.switchBox, 1);
    // clicked, unlike toggled, fires only on user action, so setChecked in ShowRowValues does not
    // call RowChanged.
    connect(controls.switchBox, &QCheckBox::clicked, this, [this, index] { RowChanged(index); });
  } else {
    auto* column = new QVBoxLayout();
    controls.title = new QLabel(Q(ShownPropertyName(row.property.name)), controls.frame);
    controls.trackBar = new QSlider(Qt::Horizontal, controls.frame);
    // The track bar covers the property's own min..max range; a page step of 1 makes a click
    // beside the handle move it by a single unit.
    controls.trackBar->setRange(row.property.min, row.property.max);
    controls.trackBar->setPageStep(1);
    controls.trackBar->setMinimumWidth(340);
    column->addWidget(controls.title);
    column->addWidget(controls.trackBar);
    layout->addLayout(column, 1);
    // valueChanged also fires on setValue, which is why RowChanged returns while showing_ is set.
    connect(controls.trackBar, &QSlider::valueChanged, this, [this, index] { RowChanged(index); });
  }
  controls.autoBox = new QCheckBox(Q(Text("cam_11")), controls.frame);
  layout->addWidget(controls.autoBox);
  // Without an automatic mode the Auto box is hidden and disabled, but it stays in place, so
  // RowChanged can read its state for every row.
  if (!row.property.autoCapable) {
    controls.autoBox->hide();
    controls.autoBox->setEnabled(false);
  }
  connect(controls.autoBox, &QCheckBox::clicked, this, [this, index] { RowChanged(index); });
  rowsLayout_->addWidget(controls.frame);
  rows_.push_back(controls);
}

// Copies every property's value and automatic flag into its controls. The guard flag keeps the
// resulting signals from reaching RowChanged.
void CameraSettingsDialog::ShowRowValues() {
  showing_ = true;
  for (size_t i = 0; i < rows_.size() && i < logic_.Rows().size(); ++i) {
    const DeviceProperty& p = logic_.Rows()[i].property;
    RowControls& c = rows_[i];
    if (c.trackBar) c.trackBar->setValue(p.value);
    // An on/off property is on only when its value is exactly 1.
    if (c.switchBox) c.switchBox->setChecked(p.value == 1);
    c.autoBox->setChecked(p.automatic);
    // While the automatic mode is on the value is the device's.
    for (QWidget* w : {static_cast<QWidget*>(c.trackBar), static_cast<QWidget*>(c.switchBox),
                       static_cast<QWidget*>(c.title)}) {
      if (w) w->setEnabled(!p.automatic);
    }
  }
  showing_ = false;
}

// Indices beyond rows_ are ignored. After the logic takes the change, all rows are shown again
// from the logic, so its answer (for example a changed automatic flag) reaches the controls.
void CameraSettingsDialog::RowChanged(size_t index) {
  if (showing_ || index >= rows_.size()) return;
  const RowControls& c = rows_[index];
  // A track bar row sends its position; a switch row sends 1 when checked and 0 otherwise. For
  // example, a slider at 5 with Auto clear gives ChangeRow(index, 5, false).
  const int value = c.trackBar ? c.trackBar->value() : (c.switchBox->isChecked() ? 1 : 0);
  logic_.ChangeRow(index, value, c.autoBox->isChecked());
  ShowRowValues();
  save_->setEnabled(true);
}

// A non-empty error text from Save is shown as a warning, and the window closes either way.
void CameraSettingsDialog::SaveClicked() {
  const std::string error = logic_.Save();
  if (!error.empty()) MessageBoxes::Warning(this, Q(Text("cam_12") + "\n" + error));
  close();
}

// Without a queue callback, commands from the logic are dropped.
void CameraSettingsDialog::QueueCommand(const std::string& command) {
  if (queue_) queue_(command);
}

std::string CameraSettingsDialog::WriteSetting(const std::string& section, const std::string& key,
                                               const std::string& value) {
  // The qualified name calls the free settings function; unqualified, the call would resolve to
  // this member and recurse.
  return orvane::WriteSetting(section, key, value);
}

void CameraSettingsDialog::closeEvent(QCloseEvent* event) {
  // closed_ makes the logic's Close run only once, however many close events arrive.
  if (!closed_) {
    closed_ = true;
    logic_.Close();
  }
  ToolDialog::closeEvent(event);
}

void CameraSettingsDialog::keyPressEvent(QKeyEvent* event) {
  // Return and Enter save from any focused control; Escape goes through close and so through
  // closeEvent.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    SaveClicked();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  ToolDialog::keyPressEvent(event);
}

// Linear search by property id. It returns nullptr when no row has that id, and also for an on/off
// row, which has no track bar.
QSlider* CameraSettingsDialog::TrackBar(int id) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (logic_.Rows()[i].property.id == id) return rows_[i].trackBar;
  }
  return nullptr;
}

// Same search; nullptr for a track bar row or an unknown id.
QCheckBox* CameraSettingsDialog::SwitchBox(int id) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (logic_.Rows()[i].property.id == id) return rows_[i].switchBox;
  }
  return nullptr;
}

// Same search; every built row has an Auto box, even when it is hidden.
QCheckBox* CameraSettingsDialog::AutoBox(int id) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (logic_.Rows()[i].property.id == id) return rows_[i].autoBox;
  }
  return nullptr;
}

}  // namespace orvane
