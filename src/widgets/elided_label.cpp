/*
 * Draws a label's text shortened to the width it is given, while its size hints let layouts
 * squeeze it down to a fixed minimum and start it at a chosen width.
 */
#include "widgets/elided_label.h"

#include <QPainter>

namespace orvane {

namespace {

// Narrowest width in pixels a layout may shrink the label to.
constexpr int kMinimumWidth = 40;

}  // namespace

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, int preferredWidth, QWidget* parent)
    : QLabel(parent), mode_(mode), preferredWidth_(preferredWidth) {}

QSize ElidedLabel::minimumSizeHint() const {
  return {kMinimumWidth, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
  const QSize whole = QLabel::sizeHint();
  return {preferredWidth_ >= 0 ? preferredWidth_ : whole.width(), whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The Disabled colour group greys the text while the label is disabled.
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  const QRect room = contentsRect();
  painter.drawText(room, static_cast<int>(alignment()),
                   fontMetrics().elidedText(text(), mode_, room.width()));
}

}  // namespace orvane
