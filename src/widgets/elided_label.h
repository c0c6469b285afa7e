#pragma once

#include <QLabel>

namespace orvane {

// A one-line label that takes the room it is given: a text too long for it is shortened on screen
// with "…" (at the start, in the middle or at the end, as asked) while text() keeps it whole, so it
// never widens what holds it.
class ElidedLabel : public QLabel {
 public:
  // preferredWidth: the width it asks for; -1 asks for its whole text.
  ElidedLabel(Qt::TextElideMode mode, int preferredWidth, QWidget* parent);

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode mode_;
  int preferredWidth_;
};

}  // namespace orvane
