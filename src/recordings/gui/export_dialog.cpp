/*
 * A modal settings dialog for a video export: the user picks a camera from the CameraChoices, a
 * compressor from the codec list, and may choose a copy as recorded. The caller runs exec() on it
 * and then reads Camera, CodecFourCC and AsRecorded. Any change to the three controls goes through
 * UpdateChoices, which keeps the checkbox, the list and OK consistent. Accept saves the chosen
 * codec's FourCC to the settings before closing, except for a copy as recorded.
 */
#include "recordings/gui/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/settings.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {
// The entries are indexed by camera number: entry 0 is the four-camera text and entries 1 to 4 are
// the single cameras. Every value in cameraNumbers_ must therefore be 0 to 4.
constexpr const char* kCameraKeys[] = {ORVANE_TEXT_KEY("hint_quad"), ORVANE_TEXT_KEY("hint_quad1"),
                                       ORVANE_TEXT_KEY("hint_quad2"), ORVANE_TEXT_KEY("hint_quad3"),
                                       ORVANE_TEXT_KEY("hint_quad4")};
}  // namespace

ExportDialog::ExportDialog(QWidget* owner, const CameraChoices& cameras,
                           std::vector<VideoCodec> codecs, int selectedCodec)
    : ToolDialog(owner), cameraNumbers_(cameras.cameras), codecList_(std::move(codecs)) {
  // Run with exec() and read afterwards: the caller owns it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Application modality blocks input to every other window of the program while the dialog is
  // open.
  setWindowModality(Qt::ApplicationModal);

  auto* layout = new QVBoxLayout(this);
  camerasTitle_ = new QLabel(this);
  cameras_ = new QComboBox(this);
  codecTitle_ = new QLabel(this);
  codecs_ = new QListWidget(this);
  codecs_->setMinimumWidth(280);
  codecs_->setFixedHeight(120);
  layout->addWidget(camerasTitle_);
  layout->addWidget(cameras_);
  layout->addSpacing(6);
  layout->addWidget(codecTitle_);
  layout->addWidget(codecs_);
  asRecorded_ = new QCheckBox(this);
  layout->addWidget(asRecorded_);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ok_ = new QPushButton(this);
  ok_->setDefault(true);
  cancel_ = new QPushButton(this);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  for (const VideoCodec& codec : codecList_) codecs_->addItem(Q(codec.description));
  // The signals are connected before the stored codec is selected, so that selection already runs
  // UpdateChoices. At that point the camera box is still empty, and Camera() falls back to 0.
  connect(codecs_, &QListWidget::currentRowChanged, this, &ExportDialog::UpdateChoices);
  connect(asRecorded_, &QCheckBox::toggled, this, &ExportDialog::UpdateChoices);
  connect(cameras_, &QComboBox::currentIndexChanged, this, &ExportDialog::UpdateChoices);
  // An index outside the list leaves no row selected; OK then stays disabled unless a copy as
  // recorded is chosen.
  if (selectedCodec >= 0 && selectedCodec < codecs_->count()) codecs_->setCurrentRow(selectedCodec);
  connect(ok_, &QPushButton::clicked, this, &ExportDialog::Accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // ApplyTexts fills the camera box before the preselected entry is set. The explicit
  // UpdateChoices covers the case where setting the index fires no change signal.
  ApplyTexts();
  cameras_->setCurrentIndex(cameras.selected);
  UpdateChoices();
}

// A copy as recorded takes one camera and needs no compressor.
void ExportDialog::UpdateChoices() {
  asRecorded_->setEnabled(Camera() != 0);
  // For all cameras (0) the box is cleared as well as disabled, so the compressor list is enabled
  // again.
  if (Camera() == 0) asRecorded_->setChecked(false);
  codecs_->setEnabled(!asRecorded_->isChecked());
  // OK needs either a copy as recorded or a selected compressor row.
  ok_->setEnabled(asRecorded_->isChecked() || codecs_->currentRow() >= 0);
}

void ExportDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("videoExport_ExportSetings")));
  camerasTitle_->setText(Q(Text("videoExport_CamerasTitle")));
  codecTitle_->setText(Q(Text("videoExport_SelectCodec")));
  asRecorded_->setText(Q(Text("videoExport_AsRecorded")));
  ok_->setText(Q(Text("btn_11")));
  cancel_->setText(Q(Text("btn_5")));
  // ApplyTexts can be run again: the camera box is refilled with fresh texts and keeps its current
  // entry.
  const int current = cameras_->currentIndex();
  cameras_->clear();
  for (int camera : cameraNumbers_) cameras_->addItem(Q(Text(kCameraKeys[camera])));
  cameras_->setCurrentIndex(current);
}

int ExportDialog::Camera() const {
  const int index = cameras_->currentIndex();
  // An out-of-range index, including an empty box, reads as camera 0, that is all four cameras.
  return index >= 0 && index < static_cast<int>(cameraNumbers_.size()) ? cameraNumbers_[index] : 0;
}

uint32_t ExportDialog::CodecFourCC() const {
  const int row = codecs_->currentRow();
  // Without a selected row the FourCC is 0.
  return row >= 0 && row < static_cast<int>(codecList_.size()) ? codecList_[row].fourCC : 0;
}

bool ExportDialog::AsRecorded() const {
  // A checked box still counts only for a single camera.
  return asRecorded_->isChecked() && Camera() != 0;
}

void ExportDialog::Accept() {
  if (AsRecorded()) return accept();
  // Without a selected compressor the dialog stays open.
  if (codecs_->currentRow() < 0) return;
  // The FourCC is stored as an int; StoredCodecIndex casts it back to uint32_t when it matches the
  // list.
  WriteSetting(cfg::kCodecFcc, static_cast<int>(CodecFourCC()));
  accept();
}

void ExportDialog::showEvent(QShowEvent* event) {
  ToolDialog::showEvent(event);
  // Centred on the main window rather than on the screen.
  if (QWidget* owner = parentWidget()) {
    // The dialog's centre is placed on the centre of the owner's frame.
    move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

}  // namespace orvane
