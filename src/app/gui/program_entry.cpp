#include "app/gui/program_entry.h"

#include <QApplication>

#include "app/command_line.h"
#include "app/gui/start_switches.h"
#include "app/l10n.h"
#include "app/process_control.h"
#include "app/settings.h"
#include "app/skin.h"

namespace orvane {

int RunControlPanel(QApplication& app, int argc, char** argv) {
  InitFolders();
  L10n();
  Skin().LoadSkin();

  StartSwitch start = ParseStartSwitch(argc, argv);
  if (IsOneShotSwitch(start)) return RunOneShotSwitch(start);

  PanelInstance instance;
  if (!instance.ClaimSingleInstance()) return 0;
  instance.WaitForRestartHandOver();

  QApplication::setApplicationDisplayName(QString());
  return app.exec();
}

}  // namespace orvane
