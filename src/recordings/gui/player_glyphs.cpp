/*
 * Draws the player and recording-action icons with QPainter into transparent 16-pixel pixmaps, so
 * their look comes only from the coordinates here. Glyph builds the six player pictures from
 * rectangles and the Triangle helper, while Bin and Film draw the delete and export pictures with
 * pens at fractional coordinates. Each icon pairs a picture in an ink colour with the same picture
 * in grey for the Disabled mode.
 */
#include "recordings/gui/player_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane {

namespace {

// Every coordinate below assumes this 16-pixel square; changing it alone would leave the pictures
// in the top-left corner.
constexpr int kSize = 16;

QPixmap Canvas() {
  QPixmap pixmap(kSize, kSize);
  // A new QPixmap's pixels are undefined; the transparent fill keeps the corners around the
  // picture clear.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

void Triangle(QPainter& p, int left, int right, bool pointsRight) {
  QPainterPath path;
  const int tip = pointsRight ? right : left;
  const int base = pointsRight ? left : right;
  // The triangle spans y 3 to 13 with its point at y 8, the square's middle; Triangle(p, 4, 12,
  // true) runs from its base at x 4 to its tip at x 12.
  path.moveTo(base, 3);
  path.lineTo(tip, 8);
  path.lineTo(base, 13);
  path.closeSubpath();
  // Fills with the brush the caller set, so the triangles take the same ink as the rectangles.
  p.fillPath(path, p.brush());
}

QPixmap Glyph(PlayerGlyph glyph, const QColor& ink) {
  QPixmap pixmap = Canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  switch (glyph) {
    case PlayerGlyph::kPlayBackwards:
      Triangle(p, 4, 12, false);
      break;
    case PlayerGlyph::kStop:
      p.drawRect(4, 4, 8, 8);
      break;
    case PlayerGlyph::kPause:
      p.drawRect(4, 3, 3, 10);
      p.drawRect(9, 3, 3, 10);
      break;
    case PlayerGlyph::kPlay:
      Triangle(p, 4, 12, true);
      break;
    case PlayerGlyph::kPrevious:
      // A bar at x 2 to 4, then two left-pointing triangles 5 pixels wide with tips at x 4 and x
      // 9.
      p.drawRect(2, 3, 2, 10);
      Triangle(p, 4, 9, false);
      Triangle(p, 9, 14, false);
      break;
    case PlayerGlyph::kNext:
      Triangle(p, 2, 7, true);
      Triangle(p, 7, 12, true);
      p.drawRect(12, 3, 2, 10);
      break;
  }
  return pixmap;
}

// A waste bin; with `all`, three lines of a list beside it (every recording).
QPixmap Bin(const QColor& ink, bool all) {
  QPixmap pixmap = Canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // With `all`, the bin moves 3 pixels right to leave x 0.5 to 4 free for the list lines.
  const double dx = all ? 3 : 0;
  p.setPen(QPen(ink, 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(3 + dx, 4.5), QPointF(12 + dx, 4.5));
  p.drawLine(QPointF(6 + dx, 3), QPointF(9 + dx, 3));
  p.drawRoundedRect(QRectF(4.5 + dx, 5.5, 6, 8), 1, 1);
  p.drawLine(QPointF(6.5 + dx, 7.5), QPointF(6.5 + dx, 11.5));
  p.drawLine(QPointF(8.5 + dx, 7.5), QPointF(8.5 + dx, 11.5));
  if (all) {
    p.setPen(QPen(ink, 1.5));
    for (double y : {7.0, 10.0, 13.0}) p.drawLine(QPointF(0.5, y), QPointF(4, y));
  }
  return pixmap;
}

// A strip of film with an arrow out of it.
QPixmap Film(const QColor& ink) {
  QPixmap pixmap = Canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawRect(1, 4, 9, 9);
  // The sprocket holes and the frame are painted white rather than cut out, so they stay white in
  // the grey picture too.
  p.setBrush(Qt::white);
  for (int y : {5, 8, 11}) {
    p.drawRect(2, y, 1, 1);
    p.drawRect(8, y, 1, 1);
  }
  p.drawRect(4, 6, 3, 5);
  p.setPen(QPen(ink, 1.5));
  p.drawLine(QPointF(9, 8.5), QPointF(14.5, 8.5));
  p.drawLine(QPointF(12, 6), QPointF(14.5, 8.5));
  p.drawLine(QPointF(12, 11), QPointF(14.5, 8.5));
  return pixmap;
}

const QColor kInk(40, 70, 130);
const QColor kGreyed(165, 165, 165);

}  // namespace

QIcon PlayerGlyphIcon(PlayerGlyph glyph) {
  QIcon icon(Glyph(glyph, kInk));
  // Disabled buttons show the grey copy instead of a dimmed ink picture.
  icon.addPixmap(Glyph(glyph, kGreyed), QIcon::Disabled);
  return icon;
}

QList<QIcon> RecordingActionImages() {
  // Red marks only the delete pictures; the list's order gives the index pairs that the header
  // lists.
  const QColor red(190, 40, 40);
  return {QIcon(Bin(red, false)), QIcon(Bin(kGreyed, false)), QIcon(Film(kInk)),
          QIcon(Film(kGreyed)),   QIcon(Bin(red, true)),      QIcon(Bin(kGreyed, true))};
}

}  // namespace orvane
