/*
 * Runs the modal editor for the detection areas: a picture widget of the logic's fixed size, a
 * hint, one coloured check box per area, and Save and Cancel. AreaEditorLogic holds the areas and
 * composes the RGB frame that the picture widget shows. The widget passes mouse presses, moves and
 * releases straight to the logic. A one-second timer pulls a new image from the source callback
 * and hands it to the logic. A finished drag or a box toggle sends the area text to the preview
 * callback. While loading_ is set, check boxes set from the logic do not write back into it.
 */
#include "cameras/gui/area_editor_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "widgets/window_helpers.h"

namespace orvane {

// The 320 x 240 picture the areas are drawn on; the mouse edits them.
class AreaPicture : public QWidget {
 public:
  // The dialog is the parent, so the widget dies with it; dialog_ is used on every mouse event to
  // reach the logic.
  explicit AreaPicture(AreaEditorDialog& dialog) : QWidget(&dialog), dialog_(dialog) {
    setFixedSize(AreaEditorLogic::kWidth, AreaEditorLogic::kHeight);
    // With tracking on, move events arrive with no button held, so the cursor shape follows the
    // mouse over frame edges before any press.
    setMouseTracking(true);
    image_ = QImage(AreaEditorLogic::kWidth, AreaEditorLogic::kHeight, QImage::Format_RGB888);
    // Black until Show gets the first composed frame, so paintEvent never draws an empty image.
    image_.fill(Qt::black);
  }

  // Copies row by row because QImage scan lines may be padded past kWidth * 3 bytes; rgb must hold
  // kWidth * kHeight * 3 bytes, e.g. 320 * 240 * 3 = 230400.
  void Show(const std::vector<uint8_t>& rgb) {
    for (int y = 0; y < AreaEditorLogic::kHeight; ++y) {
      std::copy(rgb.begin() + y * AreaEditorLogic::kWidth * 3,
                rgb.begin() + (y + 1) * AreaEditorLogic::kWidth * 3, image_.scanLine(y));
    }
    update();
  }
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Widget coordinates go to the logic unchanged, since the widget is fixed at exactly the
    // logic's size.
    dialog_.Logic().Press(e->position().toPoint().x(), e->position().toPoint().y());
    UpdateCursor();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Move reports whether anything changed; only then is the frame composed again, so plain
    // hovering costs no repaint.
    if (dialog_.Logic().Move(e->position().toPoint().x(), e->position().toPoint().y())) {
      dialog_.Repaint();
    }
    UpdateCursor();
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    // Only a release that ends a change sends a preview, so detection gets one update per drag
    // rather than one per move.
    if (dialog_.Logic().Release()) dialog_.SendPreview();
  }

 private:
  void UpdateCursor() {
    // Indexed by the integer value of CurrentCursor(), so the order of this table must follow the
    // order of those values.
    static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor,     Qt::SizeFDiagCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                              Qt::SizeVerCursor,   Qt::SizeAllCursor};
    setCursor(kShapes[static_cast<int>(dialog_.Logic().CurrentCursor())]);
  }

  AreaEditorDialog& dialog_;
  QImage image_;
};

AreaEditorDialog::AreaEditorDialog(QWidget* owner, const std::string& areaText, Source source,
                                   Preview preview)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      source_(std::move(source)),
      preview_(std::move(preview)) {
  // ApplicationModal blocks input to every other window of the program while the areas are edited.
  setWindowModality(Qt::ApplicationModal);
  setWindowTitle(TitleText(Text("mdt_areaFormTitle")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  picture_ = new AreaPicture(*this);
  layout->addWidget(picture_);
  // The areas are not drawn from nothing: a ticked area shows its frame, which the mouse moves
  // and sizes.
  auto* hint = new QLabel(Q(Text("mdt_areaHint")), this);
  hint->setObjectName("areaHint");
  hint->setWordWrap(true);
  hint->setFixedWidth(AreaEditorLogic::kWidth);
  layout->addWidget(hint);
  auto* row = new QHBoxLayout();
  // Area i gets the caption i + 1 and the i-th colour as its text colour.
  static const QColor kColours[] = {Qt::red, QColor(0, 160, 0), Qt::blue};
  for (int i = 0; i < AreaEditorLogic::kAreas; ++i) {
    boxes_[i] = new QCheckBox(Q(Text("mdt_areaCheckTitle") + " " + std::to_string(i + 1)), this);
    QPalette palette = boxes_[i]->palette();
    palette.setColor(QPalette::WindowText, kColours[i]);
    boxes_[i]->setPalette(palette);
    row->addWidget(boxes_[i]);
    // Ignored while loading_ is set, so the setChecked calls made by the constructor and by Cancel
    // neither change the logic nor send a preview.
    connect(boxes_[i], &QCheckBox::toggled, this, [this, i](bool on) {
      if (loading_) return;
      logic_.SetEnabled(i, on);
      Repaint();
      SendPreview();
    });
  }
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  save_ = new QPushButton(Q(Text("btn_4")), this);
  save_->setDefault(true);
  cancel_ = new QPushButton(Q(Text("btn_5")), this);
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  // Save only accepts; the caller reads the result through AreaText.
  connect(save_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &AreaEditorDialog::CancelClicked);

  // Load runs before the timer starts, so the first composed frame already holds the loaded areas.
  loading_ = true;
  logic_.Load(areaText);
  for (int i = 0; i < AreaEditorLogic::kAreas; ++i) boxes_[i]->setChecked(logic_.Area(i).enabled);
  loading_ = false;
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &AreaEditorDialog::RefreshPicture);
  // Pulls a new source picture every 1000 ms for as long as the dialog lives.
  timer_->start(1000);
  // The first picture is taken at once rather than after a second. The Repaint that follows draws
  // the areas even when RefreshPicture returns early because there is no picture.
  RefreshPicture();
  Repaint();
  // The size is fixed from the finished layout's hint, so the dialog cannot be resized.
  setFixedSize(sizeHint());
}

QWidget* AreaEditorDialog::Picture() const {
  return picture_;
}

// A missing source or a null image leaves the last picture in place. Otherwise the image is
// stretched to kWidth x kHeight (aspect ratio ignored) and converted to 3 bytes per pixel. Line
// padding is then dropped by copying row by row.
void AreaEditorDialog::RefreshPicture() {
  if (!source_) return;
  QImage image = source_();
  if (image.isNull()) return;
  image = image.scaled(AreaEditorLogic::kWidth, AreaEditorLogic::kHeight)
              .convertToFormat(QImage::Format_RGB888);
  std::vector<uint8_t> rgb(AreaEditorLogic::kWidth * AreaEditorLogic::kHeight * 3);
  for (int y = 0; y < AreaEditorLogic::kHeight; ++y) {
    const uchar* line = image.constScanLine(y);
    std::copy(line, line + AreaEditorLogic::kWidth * 3,
              rgb.begin() + y * AreaEditorLogic::kWidth * 3);
  }
  logic_.SetSource(rgb.data());
  Repaint();
}

// Every repaint composes a whole new frame from the logic and copies it into the widget's image.
void AreaEditorDialog::Repaint() {
  picture_->Show(logic_.Compose());
}

void AreaEditorDialog::SendPreview() {
  // The preview goes out only while the source yields a non-null image. The check calls source_
  // again, fetching one more picture.
  if (preview_ && source_ && !source_().isNull()) preview_(logic_.AreaText());
}

// Cancel reloads the text the editor was opened with and sets the boxes again under loading_. It
// then sends that text as a preview, so detection gets the original areas back, before rejecting.
void AreaEditorDialog::CancelClicked() {
  loading_ = true;
  logic_.Load(logic_.LoadedText());
  for (int i = 0; i < AreaEditorLogic::kAreas; ++i) boxes_[i]->setChecked(logic_.Area(i).enabled);
  loading_ = false;
  Repaint();
  SendPreview();
  reject();
}

}  // namespace orvane
