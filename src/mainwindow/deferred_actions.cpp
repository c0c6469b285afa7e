/*
 * Holds which start-up actions are still due and hands them out one at a time, the download window
 * before the update check. Each action's stored setting is reset only when that action is taken.
 */
#include "mainwindow/deferred_actions.h"

#include "base/settings.h"

namespace orvane {

void DeferredActions::CamerasPageCreated() {
  if (ReadSetting(cfg::kDownloadClientWindow) == "1") downloadPending_ = true;
  updatePending_ = true;
}

DeferredActions::Next DeferredActions::Take(bool canShowDownloadWindow, bool canCheckForUpdates) {
  if (downloadPending_ && canShowDownloadWindow) {
    downloadPending_ = false;
    WriteSetting(cfg::kDownloadClientWindow, "0");
    return {Step::kShowDownloadWindow, false};
  }
  if (updatePending_ && canCheckForUpdates) {
    updatePending_ = false;
    const bool forced = ReadSetting(cfg::kForceOnStart);
    if (forced) WriteSetting(cfg::kForceOnStart, false);
    return {Step::kCheckForUpdates, forced};
  }
  return {};
}

}  // namespace orvane
