/*
 * Draws the preview's overlays into a finished picture with a QPainter, in a small fixed-pitch
 * font. PaintLiveOverlay takes an already planned LiveOverlay and turns each motion badge into an
 * "M" box, adds the camera numbers that match those badges and places a "Rec" box after the last
 * one. PaintPlaybackOverlay writes the frame time right-aligned at the bottom and the camera
 * numbers of the played view, each on a black fill so the text stays readable over any picture.
 */
#include "preview/gui/preview_overlays.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace orvane {

namespace {

QColor ToQColor(PreviewColour c) {
  return QColor(c.r, c.g, c.b);
}

// Courier New with a TypeWriter style hint, so a fixed-pitch face is still chosen where that
// family is missing.
QFont OverlayFont() {
  QFont font("Courier New", 8);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// A box as wide as the text + 6 and as high as the text, white, framed and written in colour.
// Returns its right edge.
int DrawBadge(QPainter& p, const QString& text, int x, int y, const QColor& colour) {
  // Widths come from the painter's current font, so OverlayFont must be set first. For example, a
  // text advance of 7 gives a box 13 wide whose right edge is x + 13.
  const QFontMetrics metrics = p.fontMetrics();
  const int width = metrics.horizontalAdvance(text) + 6;
  const int height = metrics.height();
  p.setPen(colour);
  p.setBrush(Qt::white);
  // One pixel less in each direction because the one-pixel pen outline covers the right and bottom
  // edges of the rectangle.
  p.drawRect(x, y, width - 1, height - 1);
  p.drawText(QRect(x + 3, y - 1, width, height), Qt::AlignLeft | Qt::AlignTop, text);
  return x + width;
}

void DrawRecordingBadge(QPainter& p, int left, int top) {
  const QFontMetrics metrics = p.fontMetrics();
  const int width = metrics.horizontalAdvance("Rec") + 15;
  // At least 6 high so the 6-pixel dot always fits inside the frame.
  const int height = std::max(6, metrics.height());
  p.setPen(Qt::red);
  p.setBrush(Qt::white);
  p.drawRect(left, top, width - 1, height - 1);
  p.setBrush(Qt::red);
  // The dot is centred vertically: with a height of 13 its top is at top + 3.
  p.drawEllipse(left + 3, top + (height - 6) / 2, 6, 6);
  p.drawText(QRect(left + 12, top - 1, width, height), Qt::AlignLeft | Qt::AlignTop, "Rec");
}

void DrawLabel(QPainter& p, const PreviewLabel& label, bool opaqueBlack) {
  const QString text = QString::fromStdString(label.text);
  const QFontMetrics metrics = p.fontMetrics();
  const QRect box(label.x, label.y, metrics.horizontalAdvance(text), metrics.height());
  // The black fill covers exactly the text's advance and line height, with no margin.
  if (opaqueBlack) p.fillRect(box, Qt::black);
  p.setPen(ToQColor(label.colour));
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace

void PaintLiveOverlay(QImage& picture, const LiveOverlay& overlay) {
  if (overlay.badges.empty() && !overlay.recording) return;
  QPainter p(&picture);
  p.setFont(OverlayFont());
  // Stays -1 when the plan has no badges, so the recording badge's position is worked out from
  // that value alone.
  int lastRight = -1;
  for (const MotionBadge& badge : overlay.badges) {
    lastRight = DrawBadge(p, "M", badge.x, badge.y, ToQColor(badge.colour));
    // The camera number belonging to this badge, when the plan has one.
    for (const PreviewLabel& number : overlay.numbers) {
      // A number is drawn only when its text equals the badge's tile, written in decimal; tile 2
      // matches the label "2". Each badge scans every number.
      if (number.text == std::to_string(badge.tile)) DrawLabel(p, number, false);
    }
  }
  if (overlay.recording) DrawRecordingBadge(p, RecordingBadgeLeft(lastRight), overlay.recordingTop);
}

void PaintPlaybackOverlay(QImage& picture, const std::string& frameTime, int viewCamera) {
  QPainter p(&picture);
  p.setFont(OverlayFont());
  const QString time = QString::fromStdString(frameTime);
  const QFontMetrics metrics = p.fontMetrics();
  const int width = metrics.horizontalAdvance(time);
  // Right-aligned with a 2-pixel margin: a 100-pixel wide time starts at kPreviewWidth - 102, and
  // its bottom sits on PlaybackTimeBottom().
  DrawLabel(p,
            {time.toStdString(), kPreviewWidth - 2 - width, PlaybackTimeBottom() - metrics.height(),
             kTextWhite},
            true);
  for (const PreviewLabel& number : PlaybackCameraNumbers(viewCamera)) DrawLabel(p, number, true);
}

}  // namespace orvane
