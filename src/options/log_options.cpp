/*
 * Reads and writes the service's log level, and works out what a change needs in order to take
 * effect.
 */
#include "options/log_options.h"

#include "base/l10n.h"
#include "base/settings.h"

namespace orvane {

int LoadLogType() {
  return ReadSetting(cfg::kLogType);
}

bool IsDetailedLog() {
  return LoadLogType() == 2;
}

LogSaveResult SaveLogType(int loaded, int chosen) {
  LogSaveResult result;
  if (loaded == chosen) return result;
  std::string error = WriteSetting(cfg::kLogType, chosen);
  if (!error.empty()) {
    result.ok = false;
    result.error = Text("log_10") + " \n" + error;
    return result;
  }
  // For example, 1 to 0 sends the normal level, while 0 to 1, 1 to 2 and 2 to 0 ask for a restart.
  if (chosen != 0 || loaded == 2) {
    result.restartNeeded = true;
  } else {
    result.sendNormalLevel = true;
  }
  return result;
}

}  // namespace orvane
