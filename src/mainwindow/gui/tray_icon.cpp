/*
 * Wraps a system tray icon with a still icon, a frame list and a timer that steps through the
 * frames. Refresh is the one place that shows, changes or hides the native icon, and it does
 * nothing while inactive. SetIcon, SetIcons, SetActive, SetAnimated and Tick all end there.
 * Activations become Click or DoubleClick signals with the cursor position unless the icon is
 * disabled.
 */
#include "mainwindow/gui/tray_icon.h"

#include <QCursor>

#include <algorithm>

namespace orvane {

namespace {
constexpr int kMaxHintLength = 63;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
  // There are 150 ms between animation frames until SetInterval changes it.
  timer_.setInterval(150);
  connect(&timer_, &QTimer::timeout, this, &TrayIcon::Tick);
  connect(&tray_, &QSystemTrayIcon::activated, this, &TrayIcon::HandleActivation);
}

TrayIcon::~TrayIcon() {
  timer_.stop();
  tray_.hide();
}

void TrayIcon::SetIcon(const QIcon& icon) {
  icon_ = icon;
  Refresh();
}

void TrayIcon::SetIcons(const QList<QIcon>& icons) {
  icons_ = icons;
  // An empty frame list ends the animation, so CurrentIcon falls back to the still icon.
  if (icons_.isEmpty()) SetAnimated(false);
  Refresh();
}

void TrayIcon::SetInterval(int ms) {
  // Intervals below 1 ms become 1 ms.
  timer_.setInterval(std::max(ms, 1));
}

void TrayIcon::SetAnimated(bool on) {
  if (on && icons_.isEmpty()) return;
  animated_ = on;
  // The frame restarts at 0 on every switch; frame_ begins at -1, which CurrentIcon clamps to 0.
  frame_ = 0;
  if (on && active_) {
    // The timer runs only when the icon is both animated and active.
    timer_.start();
  } else {
    timer_.stop();
  }
  Refresh();
}

void TrayIcon::SetActive(bool on) {
  active_ = on;
  // The icon is hidden and the timer stopped on every call; turning the icon on shows it again
  // through Refresh.
  tray_.hide();
  timer_.stop();
  if (!on) return;
  Refresh();
  if (animated_) timer_.start();
}

void TrayIcon::SetHint(const QString& hint) {
  // Only the text before the first '|' is kept, cut to 63 characters: "Recording|cam 2" shows
  // "Recording".
  tray_.setToolTip(hint.section('|', 0, 0).left(kMaxHintLength));
}

QString TrayIcon::Hint() const {
  return tray_.toolTip();
}

QIcon TrayIcon::CurrentIcon() const {
  if (animated_ && !icons_.isEmpty()) {
    // The clamp covers frame_ at -1 and an index left over from a longer list after SetIcons
    // shrank it.
    return icons_[std::clamp(frame_, 0, static_cast<int>(icons_.size()) - 1)];
  }
  return icon_;
}

void TrayIcon::Tick() {
  if (!animated_ || icons_.isEmpty()) return;
  // With three frames, the frames run 0, 1, 2, 0 and so on.
  frame_ = (frame_ + 1) % static_cast<int>(icons_.size());
  Refresh();
}

void TrayIcon::Refresh() {
  if (!active_) return;
  const QIcon icon = CurrentIcon();
  // A null icon hides the tray entry instead of showing an empty one.
  if (icon.isNull()) {
    tray_.hide();
    return;
  }
  tray_.setIcon(icon);
  if (!tray_.isVisible()) tray_.show();
}

void TrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
  if (!enabled_) return;
  const QPoint position = QCursor::pos();
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      // Left and right clicks stop the animation before they are reported; a double click leaves
      // it running.
      SetAnimated(false);
      emit Click(0, position);
      break;
    case QSystemTrayIcon::Context:
      SetAnimated(false);
      emit Click(1, position);
      break;
    case QSystemTrayIcon::DoubleClick:
      emit DoubleClick(0, position);
      break;
    default:
      break;
  }
}

}  // namespace orvane
