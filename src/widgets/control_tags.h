#pragma once

class QWidget;

namespace orvane {

// Every control carries an integer tag that drives the common enabling rule of pages and dialogs:
// tag 0 is switched on when the local service comes back, tag 1 stays off, any other tag keeps its
// state. Pages update the tags when they switch their own controls on or off.
inline constexpr const char* kControlTagProperty = "tag";

int ControlTag(const QWidget* control);
void SetControlTag(QWidget* control, int tag);

// The enabling rule over every control below `root` (children first, then the control itself).
void EnableControlsByTag(QWidget* root);

// Disables every control below `root`; with `clearEdits` the text of every edit box is cleared too.
void DisableAllControls(QWidget* root, bool clearEdits);

}  // namespace orvane
