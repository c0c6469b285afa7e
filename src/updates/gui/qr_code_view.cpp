/*
 * Paints a QR code in a fixed-size widget on a white background. The code is drawn as whole-pixel
 * square modules, centred, with a quiet margin of kQuietModules on each side. SetCode stores a
 * code, or none, and schedules a repaint.
 */
#include "updates/gui/qr_code_view.h"

#include <QPainter>

#include <algorithm>

namespace orvane {

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(sizeHint());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QrCodeView::SetCode(std::optional<QrCode> code) {
  code_ = std::move(code);
  update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // With no code, or a code of size zero, the widget stays plain white.
  if (!code_ || code_->size <= 0) return;
  const int modules = code_->size + 2 * kQuietModules;
  // Module size is the shorter side divided by the total module count, at least 1 px. For example,
  // 29 modules in 200 px gives 6 px each, a 174 px square, and 13 px of spare space on each side.
  const int module = std::max(1, std::min(width(), height()) / modules);
  const int side = module * modules;
  const int left = (width() - side) / 2 + kQuietModules * module;
  const int top = (height() - side) / 2 + kQuietModules * module;
  for (int y = 0; y < code_->size; ++y) {
    for (int x = 0; x < code_->size; ++x) {
      if (code_->Dark(x, y)) {
        painter.fillRect(left + x * module, top + y * module, module, module, Qt::black);
      }
    }
  }
}

}  // namespace orvane
