#include "mainwindow/deferred_actions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using Step = DeferredActions::Step;

// The actions that run after the cameras page appeared, with the settings that ask for them: each
// setting is used up only by an action that really ran, and an action that cannot run stays due.
TEST(DeferredActionsTest, SettingsAreResetOnlyByActionsThatRan) {
  struct Case {
    const char* name;
    std::optional<std::string> downloadWindow;  // [Notification] DownloadClientWindow; none: absent
    bool force;                                 // [Update] forceOnStart
    bool canDownload, canCheck;
    std::vector<std::pair<Step, bool>> steps;  // what runs, with the update check's forced flag
    std::string downloadWindowAfter;
    bool forceAfter;
    bool downloadPending, updatePending;
  };
  const Case cases[] = {
      {"first start: window, then forced check",
       std::nullopt,
       true,
       true,
       true,
       {{Step::kShowDownloadWindow, false}, {Step::kCheckForUpdates, true}},
       "0",
       false,
       false,
       false},
      {"window seen before",
       "0",
       false,
       true,
       true,
       {{Step::kCheckForUpdates, false}},
       "0",
       false,
       false,
       false},
      {"neither exists", "1", true, false, false, {}, "1", true, true, true},
      {"no download window",
       "1",
       true,
       false,
       true,
       {{Step::kCheckForUpdates, true}},
       "1",
       false,
       true,
       false},
      {"no update check",
       "1",
       true,
       true,
       false,
       {{Step::kShowDownloadWindow, false}},
       "0",
       true,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::IsolatedEnvironment env;
    InitFolders();
    if (c.downloadWindow) WriteSetting(cfg::kDownloadClientWindow, *c.downloadWindow);
    WriteSetting(cfg::kForceOnStart, c.force);

    DeferredActions actions;
    EXPECT_EQ(actions.Take(c.canDownload, c.canCheck).step, Step::kNone) << "nothing due yet";
    actions.CamerasPageCreated();
    // The window asks again after each action, as it does when the download window closes.
    std::vector<std::pair<Step, bool>> steps;
    for (auto next = actions.Take(c.canDownload, c.canCheck); next.step != Step::kNone;
         next = actions.Take(c.canDownload, c.canCheck)) {
      steps.emplace_back(next.step, next.forced);
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(ReadSetting(cfg::kDownloadClientWindow), c.downloadWindowAfter);
    EXPECT_EQ(ReadSetting(cfg::kForceOnStart), c.forceAfter);
    EXPECT_EQ(actions.DownloadWindowPending(), c.downloadPending);
    EXPECT_EQ(actions.UpdateCheckPending(), c.updatePending);
  }
}

// An action that could not run comes at the next occasion where it can.
TEST(DeferredActionsTest, ActionThatCouldNotRunComesLater) {
  test::IsolatedEnvironment env;
  InitFolders();
  WriteSetting(cfg::kForceOnStart, true);
  DeferredActions actions;
  actions.CamerasPageCreated();
  EXPECT_EQ(actions.Take(false, false).step, Step::kNone);
  EXPECT_EQ(actions.Take(true, true).step, Step::kShowDownloadWindow);
  const auto check = actions.Take(true, true);
  EXPECT_EQ(check.step, Step::kCheckForUpdates);
  EXPECT_TRUE(check.forced);
}

}  // namespace
}  // namespace orvane
