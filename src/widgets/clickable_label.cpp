#include "widgets/clickable_label.h"

#include <QEvent>

namespace orvane {

bool ClickableLabel::event(QEvent* event) {
  // Ahead of QWidget::event, which drops the mouse events of a disabled widget.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      emit Clicked();
      return true;
    case QEvent::Enter:
      emit Hovered(true);
      break;
    case QEvent::Leave:
      emit Hovered(false);
      break;
    default:
      break;
  }
  return QLabel::event(event);
}

}  // namespace orvane
