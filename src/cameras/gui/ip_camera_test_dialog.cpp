/*
 * Runs the modal connection-test window. The constructor builds the picture, status line, progress
 * bar, result text and three buttons, and a one-second timer drives the test. StartTest starts the
 * CameraTestProgress clock and the timer. Each tick hands what CameraTestState collected to the
 * progress object, sends any command it returns and stops the timer once the view reports
 * finished. Show redraws every widget from the progress view alone, so it runs after each change.
 * A reject or title-bar close is refused while the progress forbids closing, and becomes a cancel
 * instead.
 */
#include "cameras/gui/ip_camera_test_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "cameras/camera_test_state.h"
#include "widgets/window_helpers.h"

namespace orvane {

using camera_test::kPictureHeight;
using camera_test::kPictureWidth;

IpCameraTestDialog::IpCameraTestDialog(QWidget* owner, CameraTestState& state, CommandSender send)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state),
      send_(std::move(send)) {
  setModal(true);
  setWindowTitle(TitleText(Text("ip_formTestCaption")));
  auto* layout = new QVBoxLayout(this);
  pictureTitle_ = new QLabel(Q(Text("ip_preview")), this);
  picture_ = new QLabel(this);
  picture_->setFixedSize(kPictureWidth, kPictureHeight);
  picture_->setAutoFillBackground(true);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setMinimumHeight(34);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->hide();
  result_ = new QLabel(this);
  result_->setWordWrap(true);
  result_->setMinimumWidth(160);
  result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(pictureTitle_);
  auto* pictureRow = new QHBoxLayout();
  pictureRow->addWidget(picture_, 0, Qt::AlignTop);
  pictureRow->addWidget(result_, 1);
  layout->addLayout(pictureRow);
  layout->addWidget(status_);
  layout->addWidget(bar_);

  auto* buttons = new QHBoxLayout();
  save_ = new QPushButton(Q(Text("btn_12")), this);
  back_ = new QPushButton(Q(Text("ip_EditAfterTest")), this);
  cancelTest_ = new QPushButton(Q(Text("ip_CancelTest")), this);
  buttons->addWidget(save_);
  buttons->addWidget(back_);
  buttons->addStretch(1);
  buttons->addWidget(cancelTest_);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, &QDialog::accept);
  connect(back_, &QPushButton::clicked, this, &QDialog::reject);
  connect(cancelTest_, &QPushButton::clicked, this, &IpCameraTestDialog::CancelTest);

  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &IpCameraTestDialog::TimerTick);
  // Paints the view before StartTest is called, so the window never shows unset widgets.
  Show();
}

void IpCameraTestDialog::StartTest() {
  // The clock starts before the timer, so the first tick, a second later, measures from this
  // moment.
  progress_.Start(CameraTestProgress::Clock::now());
  timer_->start();
  Show();
}

void IpCameraTestDialog::TimerTick() {
  // Take empties the shared state, so each reply reaches the progress once. When send_ is empty, a
  // returned command is dropped.
  const auto command = progress_.Tick(state_.Take(), CameraTestProgress::Clock::now());
  if (command && send_) send_(*command);
  // Once finished, later ticks stop, so no further replies are fed to the finished progress.
  if (progress_.view().finished) timer_->stop();
  Show();
}

void IpCameraTestDialog::CancelTest() {
  // A command is sent only when Cancel returns one; the view is redrawn either way.
  if (const auto command = progress_.Cancel(); command && send_) send_(*command);
  Show();
}

void IpCameraTestDialog::reject() {
  // Back, Escape and the owner's reject all arrive here; while the test runs, the window stays
  // open and the test is cancelled.
  if (!progress_.CloseAllowed()) {
    CancelTest();
    return;
  }
  QDialog::reject();
}

void IpCameraTestDialog::closeEvent(QCloseEvent* event) {
  if (!progress_.CloseAllowed()) {
    // Ignoring the event keeps the window open while the cancel goes out.
    event->ignore();
    CancelTest();
    return;
  }
  QDialog::closeEvent(event);
}

void IpCameraTestDialog::Show() {
  const CameraTestProgress::View& view = progress_.view();
  status_->setText(view.statusKey.empty() ? QString() : Q(Text(view.statusKey)));
  // The palette's text colour is used while running; the tone colours apply only to a finished
  // test.
  QColor colour = palette().color(QPalette::WindowText);
  if (view.finished) {
    switch (view.tone) {
      case camera_test::ResultTone::kGood:
        colour = QColor(0, 128, 0);
        break;
      case camera_test::ResultTone::kBad:
        colour = QColor(200, 0, 0);
        break;
      case camera_test::ResultTone::kNeutral:
        colour = Qt::black;
        break;
    }
  }
  status_->setStyleSheet(QString("color: %1;").arg(colour.name()));
  bar_->setVisible(view.progressVisible);
  bar_->setValue(view.progressPercent);
  save_->setEnabled(view.saveEnabled);
  back_->setEnabled(view.saveEnabled);
  // Cancel is offered only until the test finishes, even if the view still allows it.
  cancelTest_->setEnabled(view.cancelEnabled && !view.finished);
  // What the service found, or the reason it gives for a failure.
  if (!view.finished || view.resultText.empty()) {
    result_->clear();
  } else if (view.tone == camera_test::ResultTone::kGood) {
    result_->setText(Q(Text("ip_test_found") + "\n" + view.resultText));
  } else {
    result_->setText(Q(view.resultText));
  }
  // Only a buffer of exactly kPictureBytes is drawn: kPictureWidth × kPictureHeight pixels of
  // three BGR bytes, each row kPictureWidth × 3 bytes with no padding. Any other size clears the
  // picture.
  if (view.picture.size() == camera_test::kPictureBytes) {
    const QImage image(reinterpret_cast<const uchar*>(view.picture.data()), kPictureWidth,
                       kPictureHeight, kPictureWidth * 3, QImage::Format_BGR888);
    // QImage only wraps the view's bytes, so the copy gives the pixmap its own pixels, independent
    // of the progress view.
    picture_->setPixmap(QPixmap::fromImage(image.copy()));
  } else {
    picture_->clear();
  }
}

}  // namespace orvane
