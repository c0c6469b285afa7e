/*
 * Carries out the command-line switches that do one job and then end the process: closing running
 * panels, or writing or removing this executable's autostart entry. Every case returns exit code
 * 0.
 */
#include "app/gui/start_switches.h"

#include <QString>

#include "app/process_control.h"
#include "base/l10n.h"
#include "platform/autostart.h"
#include "platform/process.h"
#include "widgets/message_boxes.h"

namespace orvane {

bool RegisterAutostart(QWidget* parent) {
  std::string error = WriteAutostart(ExecutablePath());
  if (error.empty()) return true;
  // The message joins the platform's error text and a translated hint with ".\r".
  MessageBoxes::Error(parent, QString::fromStdString(error + ".\r" + Text("app_4")),
                      QString::fromStdString(Text("app_5")));
  return false;
}

void UnregisterAutostart() {
  RemoveAutostart();
}

int RunOneShotSwitch(StartSwitch s) {
  switch (s) {
    case StartSwitch::kStopProc:
      CloseRunningPanels();
      return 0;
    case StartSwitch::kRegAutostart:
      // A failure is shown to the user; the process ends normally either way.
      RegisterAutostart();
      return 0;
    case StartSwitch::kUnregAutostart:
      UnregisterAutostart();
      return 0;
    // These switches have no job to run here and fall through to the same exit code 0.
    case StartSwitch::kNone:
    case StartSwitch::kOsRun:
      break;
  }
  return 0;
}

}  // namespace orvane
