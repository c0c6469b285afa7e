#pragma once

#include "app/command_line.h"

class QWidget;

namespace orvane {

// Writes the autostart entry for this executable; on failure tells the user in a message box.
// Used by /REGAUTOSTART and by the options page.
bool RegisterAutostart(QWidget* parent = nullptr);

// Removes the autostart entry if there is one; says nothing either way.
void UnregisterAutostart();

// Runs the job of a one-shot switch (/STOPPROC, /REGAUTOSTART, /UNREGAUTOSTART). Returns the
// process exit code.
int RunOneShotSwitch(StartSwitch s);

}  // namespace orvane
