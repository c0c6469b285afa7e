#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "recordings/recording_items.h"

namespace orvane {

// The day grid: one bar per hour with the recorded minutes in their kind's colour, eight hours at
// a time from the scroll position, the selected item outlined. A left press reports where it hit.
class DayGridView : public QWidget {
  Q_OBJECT

 public:
  explicit DayGridView(QWidget* parent = nullptr);

  // items: the day's list; selected: its index or -1; outlinedHour: the hour to outline when
  // nothing is selected (-1 for none).
  void Show(const std::vector<RecordingItem>& items, int selected, int outlinedHour, int scroll);

 signals:
  void Pressed(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::vector<RecordingItem> items_;
  int selected_ = -1;
  int outlinedHour_ = -1;
  int scroll_ = 0;
};

// The track image: the kinds of the item shown, side by side over the width.
class TrackImageView : public QWidget {
  Q_OBJECT

 public:
  explicit TrackImageView(QWidget* parent = nullptr);
  void Show(const std::string& kinds);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string kinds_;
};

}  // namespace orvane
