#pragma once

namespace orvane {

// What the main window does once it is visible after the cameras page appeared: the mobile client
// download window (once per installation, [Notification] DownloadClientWindow), then the start-up
// update check (forced once after [Update] forceOnStart was set). The settings that call for them
// are reset only when the action really runs, so a build without the action, or an occasion where
// it cannot run, does not use them up.
class DeferredActions {
 public:
  enum class Step { kNone, kShowDownloadWindow, kCheckForUpdates };
  struct Next {
    Step step = Step::kNone;
    bool forced = false;  // kCheckForUpdates: the check is forced
  };

  // The cameras page was created: the download window when the setting asks for it, and the
  // start-up update check.
  void CamerasPageCreated();

  // The next action to run now, given which of them can run; its setting is reset and it is no
  // longer pending. After the download window closes, ask again.
  Next Take(bool canShowDownloadWindow, bool canCheckForUpdates);

  bool DownloadWindowPending() const { return downloadPending_; }
  bool UpdateCheckPending() const { return updatePending_; }

 private:
  bool downloadPending_ = false;
  bool updatePending_ = false;
};

}  // namespace orvane
