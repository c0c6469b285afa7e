#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "app/process_control.h"
#include "platform/autostart.h"
#include "support/helper_window.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

std::string PanelProgram() {
  // ORVANE_BINARY_DIR is a string literal at compile time, so adjacent literals join into the
  // path.
  return ORVANE_BINARY_DIR "/bin/orvane";
}

// Runs the real control panel with one argument and returns its exit status.
int RunPanel(const std::string& argument) {
  ChildProcess panel;
  std::string error;
  if (!ChildProcess::Launch(PanelProgram(), {argument}, LaunchMode::kHidden, panel, error)) {
    ADD_FAILURE() << error;
    return -1;
  }
  // A hung panel is killed so that it cannot outlive the test and hold its mutexes into the next
  // one.
  if (!panel.WaitForExit(30000)) {
    panel.Terminate();
    ADD_FAILURE() << "the panel did not end after " << argument;
    return -1;
  }
  // A panel ended by a signal also gives -1, so it fails every check against 0.
  return WIFEXITED(panel.status()) ? WEXITSTATUS(panel.status()) : -1;
}

class PanelSwitchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This is set before any launch so the child inherits it, and the entry lands inside config_.
    setenv("XDG_CONFIG_HOME", config_.str().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  test::IsolatedEnvironment env_;
  test::TempDir config_;
};

TEST_F(PanelSwitchesTest, AutostartSwitchesWriteOneEntryAndRemoveIt) {
  EXPECT_EQ(RunPanel("/REGAUTOSTART"), 0);
  // Repeating the switch in another case must not add a second entry, which the file count checks.
  EXPECT_EQ(RunPanel("/regautostart"), 0);
  EXPECT_EQ(ReadAutostart(),
            "\"" + std::filesystem::canonical(PanelProgram()).string() + "\" /OSRUN");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config_ / "autostart"), {}), 1);

  EXPECT_EQ(RunPanel("/UNREGAUTOSTART"), 0);
  EXPECT_EQ(ReadAutostart(), "");
  // Nothing to remove: still ends quietly.
  EXPECT_EQ(RunPanel("/UnRegAutoStart"), 0);
  EXPECT_FALSE(std::filesystem::exists(AutostartFilePath()));
}

TEST_F(PanelSwitchesTest, StopProcClosesTheRunningPanelWithoutStartingOne) {
  test::TempDir dir;
  ChildProcess running = test::StartTestWindow(
      kMainWindowClass, {"--title", "Orvane", "--record", (dir / "messages.txt").string()});
  ASSERT_TRUE(running.valid());
  EXPECT_EQ(RunPanel("/stopproc"), 0);
  EXPECT_TRUE(running.WaitForExit(15000));
  // The panel under test sent exactly one request, recorded as one line.
  EXPECT_EQ(dir.read("messages.txt"), "16 0 0\n");
  EXPECT_FALSE(FindRunningPanel());
}

TEST_F(PanelSwitchesTest, SecondStartAsksTheRunningPanelToComeForwardAndEnds) {
  // A stand-in panel holding the single-instance mutex records what the second start sends.
  test::TempDir dir;
  ChildProcess running = test::StartTestWindow(
      kMainWindowClass, {"--title", "Orvane", "--mutex", kSingleInstanceMutexName, "--record",
                         (dir / "messages.txt").string()});
  ASSERT_TRUE(running.valid());
  // An empty argument is a plain start: it finds the mutex taken, sends one message to its holder
  // and ends.
  EXPECT_EQ(RunPanel(""), 0);
  EXPECT_TRUE(test::WaitFor([&] { return dir.read("messages.txt") == "1050 0 0\n"; }))
      << dir.read("messages.txt");
  EXPECT_TRUE(running.IsRunning());
  running.Terminate();

  // The real panel as the first one: it stays, the second ends.
  ChildProcess first;
  std::string error;
  ASSERT_TRUE(ChildProcess::Launch(PanelProgram(), {}, LaunchMode::kHidden, first, error));
  ASSERT_TRUE(test::WaitFor([] { return FindRunningPanel().has_value(); }));
  // Matching the launched pid shows that the window found belongs to this panel and not to a
  // leftover.
  EXPECT_EQ(FindRunningPanel()->pid, first.pid());
  EXPECT_EQ(RunPanel("/OSRUN"), 0);
  EXPECT_TRUE(first.IsRunning());
  first.Terminate();
}

TEST_F(PanelSwitchesTest, RestartedPanelCreatesNoWindowWhileTheOldOneLives) {
  // The old panel, still ending, holds the restart mutex.
  ChildProcess old = test::StartTestWindow("OldPanel", {"--mutex", kRestartMutexName});
  ASSERT_TRUE(old.valid());
  ChildProcess next;
  std::string error;
  ASSERT_TRUE(ChildProcess::Launch(PanelProgram(), {}, LaunchMode::kHidden, next, error));
  // It takes the single-instance mutex, then waits.
  NamedMutex single(kSingleInstanceMutexName);
  // If TryAcquire fails, the new panel holds the mutex; a probe that succeeds releases the mutex
  // at once so the panel can still take it.
  ASSERT_TRUE(test::WaitFor([&] {
    if (!single.TryAcquire()) return true;
    single.Release();
    return false;
  }));
  EXPECT_FALSE(
      test::WaitFor([] { return FindRunningPanel().has_value(); }, std::chrono::seconds(1)))
      << "windows created before the old panel ended";
  // Ending the holder frees the restart mutex, and only then may the waiting panel create its
  // window.
  ASSERT_TRUE(old.Terminate());
  EXPECT_TRUE(test::WaitFor([] { return FindRunningPanel().has_value(); }));
  EXPECT_TRUE(next.IsRunning());
  next.Terminate();
}

}  // namespace
}  // namespace orvane
