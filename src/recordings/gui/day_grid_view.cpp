/*
 * Qt widgets that paint the day grid and the track image from the geometry in day_grid.
 * DayGridView keeps a copy of the items, selection, outlined hour and scroll given to Show, and
 * repaints. A press is reported as raw widget coordinates for the caller to convert, for instance
 * with CellAt. Painting runs in this order: guide lines, hour bars and numbers, recorded minutes,
 * outline, then the unclipped label strip and the border. TrackImageView paints a kinds string as
 * coloured runs across its width.
 */
#include "recordings/gui/day_grid_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "recordings/day_grid.h"

namespace orvane {

using namespace day_grid;

namespace {

QColor ToQColor(GridColour c) {
  return QColor(c.r, c.g, c.b);
}

// The sans-serif style hint picks a substitute font where Tahoma is not installed.
QFont GridFont(int points, bool bold = false) {
  QFont font("Tahoma");
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

QRect ToQRect(const GridRect& r) {
  return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

DayGridView::DayGridView(QWidget* parent) : QWidget(parent) {
  // The fixed size keeps the widget equal to kWidth by kHeight, so the day_grid pixel constants
  // and CellAt line up with what is drawn.
  setFixedSize(kWidth, kHeight);
  setCursor(Qt::PointingHandCursor);
}

void DayGridView::Show(const std::vector<RecordingItem>& items, int selected, int outlinedHour,
                       int scroll) {
  items_ = items;
  selected_ = selected;
  outlinedHour_ = outlinedHour;
  scroll_ = scroll;
  update();
}

void DayGridView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const int barsBottom = kHeight - kLabelStrip;
  // Everything up to the label strip is clipped, so bars never paint over the minute labels.
  p.setClipRect(0, 0, kWidth, barsBottom);

  p.setPen(ToQColor(kGridEmpty));
  for (int minute : {15, 30, 45}) {
    const int x = kLeft + kMinuteWidth * minute;
    p.drawLine(x, 0, x, barsBottom);
  }
  std::array<bool, 24> hourHasItems{};
  // Item hours index a 24-entry array, so every item's hour must be 0 to 23.
  for (const RecordingItem& item : items_) hourHasItems[item.hour] = true;
  const int boldHour =
      selected_ >= 0 && selected_ < static_cast<int>(items_.size()) ? items_[selected_].hour : -1;
  // The loop stops at hour 23 whatever the scroll; anything below the bars is cut off by the clip.
  for (int hour = scroll_; hour < 24 && hour <= scroll_ + kVisibleHours; ++hour) {
    const QRect bar = ToQRect(MinutesRect(hour, 0, 60, scroll_));
    // With 5 pixels off top and bottom, an empty bar is 5 pixels tall in its 15-pixel row.
    // Recorded minutes, inset 2, are 11 pixels tall, so they stand out above it.
    p.fillRect(bar.adjusted(0, kEmptyInset, 0, -kEmptyInset), ToQColor(kGridEmpty));
    p.setFont(GridFont(7, hour == boldHour));
    // An hour's number is black when the hour has any item and grey otherwise, and bold for the
    // selected item's hour.
    p.setPen(hourHasItems[hour] ? QColor(Qt::black) : ToQColor(kGridGrey));
    p.drawText(QRect(kHourNumberX - 8, bar.y(), 24, bar.height()), Qt::AlignCenter,
               QString::number(hour));
  }
  for (const RecordingItem& item : items_) {
    if (item.hourItem) continue;
    // Character i is minute startMinute + i, and each is filled with the colour of its digit's
    // kind.
    const std::string_view kinds = item.Kinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
      const QRect cell =
          ToQRect(MinutesRect(item.hour, item.startMinute + static_cast<int>(i), 1, scroll_));
      p.fillRect(cell.adjusted(0, kRunInset, 0, -kRunInset), ToQColor(KindColour(kinds[i] - '0')));
    }
  }
  // The selected item, or the hour last pressed, outlined two pixels wider on each side.
  GridRect outline{};
  if (selected_ >= 0 && selected_ < static_cast<int>(items_.size())) {
    const RecordingItem& item = items_[selected_];
    outline = MinutesRect(item.hour, item.startMinute, item.length, scroll_);
  } else if (outlinedHour_ >= 0) {
    outline = MinutesRect(outlinedHour_, 0, 60, scroll_);
  }
  if (outline.width > 0) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(ToQRect(outline).adjusted(-2, 0, 1, -1));
  }

  // Clipping is lifted so the minute labels can be drawn in the strip below the bars, centred
  // under the 15, 30 and 45 guide lines.
  p.setClipping(false);
  p.fillRect(0, barsBottom, kWidth, kLabelStrip, Qt::white);
  p.setFont(GridFont(7));
  p.setPen(ToQColor(kGridGrey));
  for (int minute : {15, 30, 45}) {
    const int x = kLeft + kMinuteWidth * minute;
    p.drawText(QRect(x - 12, barsBottom, 24, kLabelStrip), Qt::AlignCenter,
               QString::number(minute));
  }
  p.setPen(ToQColor(kGridBorder));
  // The border is drawn last, over everything else. With a 1-pixel pen, drawRect covers one pixel
  // more than its size, hence the -1.
  p.drawRect(0, 0, kWidth - 1, kHeight - 1);
}

void DayGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    // The point is in widget coordinates. The base handler still runs, so the event is treated as
    // usual afterwards.
    emit Pressed(at.x(), at.y());
  }
  QWidget::mousePressEvent(event);
}

TrackImageView::TrackImageView(QWidget* parent) : QWidget(parent) {
  // Only the height is fixed; the layout decides the width.
  setFixedHeight(3);
}

void TrackImageView::Show(const std::string& kinds) {
  kinds_ = kinds;
  update();
}

void TrackImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The runs are recomputed from the current width at every paint, so the image stretches with the
  // widget.
  for (const TrackRun& run : TrackRuns(kinds_, width())) {
    p.fillRect(run.left, 0, run.right - run.left, height(), ToQColor(KindColour(run.kind)));
  }
}

}  // namespace orvane
