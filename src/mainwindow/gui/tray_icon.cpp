#include "mainwindow/gui/tray_icon.h"

#include <QCursor>

#include <algorithm>

namespace orvane {

namespace {
constexpr int kMaxHintLength = 63;
}

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent) {
  timer_.setInterval(150);
  connect(&timer_, &QTimer::timeout, this, &TTrayIcon::Tick);
  connect(&tray_, &QSystemTrayIcon::activated, this, &TTrayIcon::HandleActivation);
}

TTrayIcon::~TTrayIcon() {
  timer_.stop();
  tray_.hide();
}

void TTrayIcon::SetIcon(const QIcon& icon) {
  icon_ = icon;
  Refresh();
}

void TTrayIcon::SetIcons(const QList<QIcon>& icons) {
  icons_ = icons;
  if (icons_.isEmpty()) SetAnimated(false);
  Refresh();
}

void TTrayIcon::SetInterval(int ms) {
  timer_.setInterval(std::max(ms, 1));
}

void TTrayIcon::SetAnimated(bool on) {
  if (on && icons_.isEmpty()) return;
  animated_ = on;
  frame_ = 0;
  if (on && active_) {
    timer_.start();
  } else {
    timer_.stop();
  }
  Refresh();
}

void TTrayIcon::SetActive(bool on) {
  active_ = on;
  tray_.hide();
  timer_.stop();
  if (!on) return;
  Refresh();
  if (animated_) timer_.start();
}

void TTrayIcon::SetHint(const QString& hint) {
  tray_.setToolTip(hint.section('|', 0, 0).left(kMaxHintLength));
}

QString TTrayIcon::Hint() const {
  return tray_.toolTip();
}

QIcon TTrayIcon::CurrentIcon() const {
  if (animated_ && !icons_.isEmpty()) {
    return icons_[std::clamp(frame_, 0, static_cast<int>(icons_.size()) - 1)];
  }
  return icon_;
}

void TTrayIcon::Tick() {
  if (!animated_ || icons_.isEmpty()) return;
  frame_ = (frame_ + 1) % static_cast<int>(icons_.size());
  Refresh();
}

void TTrayIcon::Refresh() {
  if (!active_) return;
  const QIcon icon = CurrentIcon();
  if (icon.isNull()) {
    tray_.hide();
    return;
  }
  tray_.setIcon(icon);
  if (!tray_.isVisible()) tray_.show();
}

void TTrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
  if (!enabled_) return;
  const QPoint position = QCursor::pos();
  switch (reason) {
    case QSystemTrayIcon::Trigger:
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
