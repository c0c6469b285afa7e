#pragma once

#include <QSize>
#include <QtGlobal>

class QBoxLayout;
class QHBoxLayout;
class QWidget;

namespace orvane {

// The look the About box, the mobile client window and the update windows share.

// The window flags of a small fixed dialog with a system menu.
Qt::WindowFlags SmallDialogFlags();
// A white band across the top of a window, for its logo and texts.
QWidget* WhiteBand(QWidget* window);
// The row of buttons under the band, right-aligned.
QHBoxLayout* ButtonRow();
// Fixes the window at its natural size (at least `minimum`) and centres it on its screen; called
// when it is shown.
void FitAndCentre(QWidget* window, QSize minimum = {});

}  // namespace orvane
