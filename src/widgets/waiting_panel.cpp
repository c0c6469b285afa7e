/*
 * Shows a raised panel with a turning hourglass beside two text lines, centred over another
 * widget. Turn rotates one themed picture a quarter turn per 330 ms tick, a full turn in 1320 ms.
 * The panel stays hidden until ShowOver places it, shows it and starts the timer.
 */
#include "widgets/waiting_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QTransform>

#include "widgets/window_helpers.h"

namespace orvane {

namespace {
constexpr int kHourglassSize = 32;
constexpr int kTurnIntervalMs = 330;
}  // namespace

WaitingPanel::WaitingPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("waitingPanel");
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  hourglass_ = new QLabel(this);
  hourglass_->setFixedSize(kHourglassSize, kHourglassSize);
  hourglass_->setAlignment(Qt::AlignCenter);
  waiting_ = new QLabel(this);
  waiting_->setObjectName("waitingLabel");
  countdown_ = new QLabel(this);
  countdown_->setObjectName("countdownLabel");
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 12, 24, 12);
  layout->setHorizontalSpacing(14);
  layout->addWidget(hourglass_, 0, 0, 2, 1, Qt::AlignVCenter);
  layout->addWidget(waiting_, 0, 1);
  layout->addWidget(countdown_, 1, 1);
  timer_.setInterval(kTurnIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &WaitingPanel::Turn);
  // An early turn puts a picture in place before the first tick; frame_ becomes 1 here, so the
  // first picture is already turned 90 degrees.
  Turn();
  hide();
}

void WaitingPanel::SetTexts(const QString& waiting, const QString& countdown) {
  waiting_->setText(waiting);
  countdown_->setText(countdown);
  adjustSize();
}

void WaitingPanel::ShowOver(QWidget* area) {
  adjustSize();
  const QPoint centre = area->mapTo(parentWidget(), area->rect().center());
  // Example: an area centre at (300, 200) in the parent and a 201 by 81 panel, whose rect centre
  // is (100, 40), puts the panel at (200, 160).
  move(centre - rect().center());
  raise();
  show();
  timer_.start();
}

QString WaitingPanel::WaitingText() const {
  return waiting_->text();
}

QString WaitingPanel::CountdownText() const {
  return countdown_->text();
}

void WaitingPanel::Turn() {
  static const QIcon icon = ThemeIcon("process-working-symbolic", "hourglass.svg");
  QPixmap picture = icon.pixmap(kHourglassSize, kHourglassSize);
  frame_ = (frame_ + 1) % 4;
  hourglass_->setPixmap(picture.transformed(QTransform().rotate(90.0 * frame_)));
}

}  // namespace orvane
