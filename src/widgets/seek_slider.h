#pragma once

#include <QSlider>

namespace orvane {

// A horizontal slider that reports how a left-button click on it ended: ThumbDown at the press
// (before the slider moves), then SamePosition when the release finds the slider where it was at
// the press, or SelectPosition when it moved.
class SeekSlider : public QSlider {
  Q_OBJECT

 public:
  // Takes the place of `templateSlider` (geometry, range, tick style, focus order, enabled and
  // visible state, layout slot) and frees it. The owner then connects the three signals.
  SeekSlider(QWidget* owner, QSlider* templateSlider);
  explicit SeekSlider(QWidget* owner);

  bool Dragging() const { return dragging_; }
  int DownPosition() const { return downPosition_; }
  int LastPosition() const { return lastPosition_; }

 signals:
  void ThumbDown();
  void SamePosition();
  void SelectPosition();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool dragging_ = false;
  int downPosition_ = 0;
  int lastPosition_ = -1;
};

}  // namespace orvane
