#pragma once

#include <string>

namespace orvane {

// The service's log level, [Logs] logType: 0 normal, 1 expanded, 2 detailed; anything else reads
// as normal.
int LoadLogType();
bool IsDetailedLog();

// What saving a changed level needs besides the write.
struct LogSaveResult {
  bool ok = true;
  bool restartNeeded = false;
  // Expanded to normal is applied to the running service at once with the command PL0.
  bool sendNormalLevel = false;
  std::string error;
};
// Writes `chosen` when it differs from `loaded`; nothing at all otherwise.
LogSaveResult SaveLogType(int loaded, int chosen);

}  // namespace orvane
