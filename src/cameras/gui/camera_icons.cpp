#include "cameras/gui/camera_icons.h"

#include <QPainter>

namespace orvane {

QPixmap CameraActionPicture(int index) {
  const bool greyed = index == 1 || index >= 7;
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = greyed ? QColor(160, 160, 160) : QColor(40, 70, 130);
  p.setPen(QPen(ink, 2));
  switch (index) {
    case 0:
    case 1:  // a figure in motion: three trailing strokes and a dot
      p.drawLine(4, 10, 14, 10);
      p.drawLine(2, 16, 14, 16);
      p.drawLine(4, 22, 14, 22);
      p.setBrush(ink);
      p.drawEllipse(QPoint(22, 16), 6, 6);
      break;
    case 2:
    case 7:  // record: a filled circle
      p.setPen(Qt::NoPen);
      p.setBrush(greyed ? ink : QColor(210, 30, 30));
      p.drawEllipse(QPoint(16, 16), 10, 10);
      break;
    case 3:  // recording: a stop square
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(210, 30, 30));
      p.drawRect(7, 7, 18, 18);
      break;
    case 4:
    case 8:  // camera settings: a camera body with its lens
      p.drawRoundedRect(3, 9, 26, 17, 3, 3);
      p.drawRect(10, 5, 8, 4);
      p.drawEllipse(QPoint(16, 17), 5, 5);
      break;
    default:  // scheduler: a clock face
      p.drawEllipse(QPoint(16, 16), 12, 12);
      p.drawLine(16, 16, 16, 8);
      p.drawLine(16, 16, 22, 19);
      break;
  }
  return pixmap;
}

}  // namespace orvane
