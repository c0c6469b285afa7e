/*
 * Makes the pieces of the shared small-window look: fixed dialog flags, a white band with black
 * text, a right-aligned button row and a fit-and-centre step.
 */
#include "updates/gui/window_look.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QWidget>

namespace orvane {

Qt::WindowFlags SmallDialogFlags() {
  return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
         Qt::MSWindowsFixedSizeDialogHint;
}

QWidget* WhiteBand(QWidget* window) {
  auto* band = new QWidget(window);
  band->setAutoFillBackground(true);
  QPalette white = band->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  white.setColor(QPalette::Base, Qt::white);
  white.setColor(QPalette::Text, Qt::black);
  band->setPalette(white);
  return band;
}

QHBoxLayout* ButtonRow() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 8, 12, 12);
  row->addStretch();
  return row;
}

void FitAndCentre(QWidget* window, QSize minimum) {
  // Each side is the largest of the size hint, the current size and minimum, and fixing it stops
  // the user from resizing.
  window->setFixedSize(window->sizeHint().expandedTo(window->size()).expandedTo(minimum));
  if (const QScreen* screen = window->screen())
    window->move(screen->availableGeometry().center() - window->rect().center());
}

}  // namespace orvane
