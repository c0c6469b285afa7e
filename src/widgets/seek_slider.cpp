/*
 * Implements the seek slider's click reporting and its in-place replacement of a template slider.
 * The press records the value before QSlider can move it; the release compares that record with
 * the value left once QSlider has handled the release.
 */
#include "widgets/seek_slider.h"

#include <QLayout>
#include <QMouseEvent>

namespace orvane {

SeekSlider::SeekSlider(QWidget* owner) : QSlider(Qt::Horizontal, owner) {}

SeekSlider::SeekSlider(QWidget* owner, QSlider* templateSlider) : QSlider(Qt::Horizontal, owner) {
  if (templateSlider == nullptr) return;
  QWidget* parent = templateSlider->parentWidget();
  setParent(parent);
  setGeometry(templateSlider->geometry());
  setSizePolicy(templateSlider->sizePolicy());
  setMinimumSize(templateSlider->minimumSize());
  setMaximumSize(templateSlider->maximumSize());
  setRange(templateSlider->minimum(), templateSlider->maximum());
  setTickPosition(templateSlider->tickPosition());
  setTickInterval(templateSlider->tickInterval());
  setFocusPolicy(templateSlider->focusPolicy());
  setEnabled(templateSlider->isEnabled());
  setObjectName(templateSlider->objectName());
  if (parent != nullptr && parent->layout() != nullptr) {
    // replaceWidget hands back the layout item that held the template; the caller owns it, so it
    // is deleted here.
    delete parent->layout()->replaceWidget(templateSlider, this);
  }
  // Putting this right after the template in the tab chain, then deleting the template, leaves
  // this in the template's tab position.
  if (parent != nullptr) QWidget::setTabOrder(templateSlider, this);
  setVisible(!templateSlider->isHidden());
  delete templateSlider;
}

void SeekSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    downPosition_ = value();
    lastPosition_ = downPosition_;
    emit ThumbDown();
  }
  QSlider::mousePressEvent(event);
}

void SeekSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  if (value() == downPosition_) {
    emit SamePosition();
  } else {
    emit SelectPosition();
  }
}

}  // namespace orvane
