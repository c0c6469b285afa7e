#pragma once

#include <QLabel>

namespace orvane {

// A label that acts as a button: it reports presses of any mouse button and the mouse coming and
// going. Presses are reported while the label is disabled too, so that its owner decides what a
// press on a greyed action does; a reported press goes no further up to the parent.
class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(QWidget* parent = nullptr) : QLabel(parent) {}

 signals:
  void Clicked();
  // True when the mouse came over the label, false when it left.
  void Hovered(bool over);

 protected:
  bool event(QEvent* event) override;
};

}  // namespace orvane
