#include "app/process_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "base/window_messages.h"
#include "support/blocked_thread.h"
#include "support/helper_window.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Records the countdown and message processing of a stop.
struct SpyView : IStopWaitView {
  // Holds one (dots, secondsLeft) pair for each countdown step, in the order they were shown.
  std::vector<std::pair<int, int>> shown;
  int processed = 0;
  void ShowStopWaiting(int dots, int secondsLeft) override {
    shown.emplace_back(dots, secondsLeft);
  }
  void ProcessMessages() override { ++processed; }
};

// A stand-in local service: a script in its own folder that starts the test window program under
// the service's window class, as the real service registers itself.
std::string WriteServiceScript(const test::TempDir& dir, const std::string& extra = "") {
  // exec replaces the shell, so the pid that gets launched is the window program itself. The
  // record path uses $PWD, so it lands in prog/ only when the service starts with its own folder
  // as working directory.
  dir.write("prog/orvane_server", "#!/bin/sh\nexec " + test::TestWindowProgram() + " --class " +
                                      kServiceWindowClass + " --title service " + extra +
                                      " --record \"$PWD/messages.txt\"\n");
  std::string path = (dir / "prog/orvane_server").string();
  // Without the execute bit the launch fails, as in the missing-program test.
  chmod(path.c_str(), 0755);
  return path;
}

TEST(ProcessControlTest, RunningPanelIsATFMainWindowWithOurTitle) {
  test::IsolatedEnvironment env;
  WindowRegistration wrongTitle, wrongClass, panel;
  ASSERT_TRUE(wrongTitle.Register(kMainWindowClass, "Settings", nullptr));
  ASSERT_TRUE(wrongClass.Register("TFMainX", "Orvane", nullptr));
  // Neither the main-window class with another title nor a near-miss class with the right title
  // counts as a panel.
  EXPECT_FALSE(FindRunningPanel());
  ASSERT_TRUE(panel.Register(kMainWindowClass, "QUILLON VISTA - Sign in", nullptr));
  auto found = FindRunningPanel();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->socketPath, panel.socketPath());
  // A lower-case name inside a longer title matches; a name missing its last letter does not.
  EXPECT_TRUE(IsPanelTitle("my orvane panel"));
  EXPECT_FALSE(IsPanelTitle("Orvan"));
}

TEST(ProcessControlTest, StopProcClosesEveryRunningPanel) {
  test::IsolatedEnvironment env;
  ChildProcess first = test::StartTestWindow(kMainWindowClass, {"--title", "Orvane"});
  ChildProcess second = test::StartTestWindow(kMainWindowClass, {"--title", "Orvane - Sign in"});
  ASSERT_TRUE(first.valid() && second.valid());
  // The callback runs between rounds and waits until one panel is gone, so the next round finds
  // and asks the other one.
  int posted = CloseRunningPanels([&](std::chrono::milliseconds) {
    // Give the panel that was asked time to go, as the real pause does.
    test::WaitFor([&] { return !first.IsRunning() || !second.IsRunning(); });
    test::WaitFor([&] { return EnumerateWindows(kMainWindowClass).size() < 2; });
  });
  // The count is at least two because each panel gets a request; a slow panel may be asked again.
  EXPECT_GE(posted, 2);
  EXPECT_TRUE(first.WaitForExit(15000));
  EXPECT_TRUE(second.WaitForExit(15000));
}

TEST(ProcessControlTest, StopProcGivesUpOnAPanelThatStaysAfterElevenRequests) {
  test::IsolatedEnvironment env;
  test::TempDir dir;
  ChildProcess stubborn = test::StartTestWindow(
      kMainWindowClass,
      {"--title", "Orvane", "--ignore-close", "--record", (dir / "messages.txt").string()});
  ASSERT_TRUE(stubborn.valid());
  int pauses = 0;
  // A panel that ignores the request is asked 11 times with a 500 ms pause after each and then
  // left alone; the return value counts the posts.
  EXPECT_EQ(CloseRunningPanels([&](std::chrono::milliseconds ms) {
              EXPECT_EQ(ms, 500ms);
              ++pauses;
            }),
            11);
  EXPECT_EQ(pauses, 11);
  std::string expected;
  for (int i = 0; i < 11; ++i) expected += "16 0 0\n";
  EXPECT_TRUE(test::WaitFor([&] { return dir.read("messages.txt") == expected; }))
      << dir.read("messages.txt");
  // Terminate still succeeds, which shows that giving up left the panel running.
  EXPECT_TRUE(stubborn.Terminate());
}

TEST(ProcessControlTest, SecondInstanceBringsTheFirstToTheFront) {
  test::IsolatedEnvironment env;
  test::MessageInbox inbox;
  PanelInstance first;
  ASSERT_TRUE(first.ClaimSingleInstance()) << first.error();
  WindowRegistration window;
  ASSERT_TRUE(window.Register(kMainWindowClass, "Orvane", inbox.handler()));

  PanelInstance second;
  // The second claim fails because the first instance holds the mutex, and the only message it
  // sends to the panel window is WM_BRING_TO_FRONT.
  EXPECT_FALSE(second.ClaimSingleInstance());
  ASSERT_TRUE(test::WaitFor([&] { return !inbox.codes().empty(); }));
  EXPECT_EQ(inbox.codes(), std::vector<uint32_t>{WM_BRING_TO_FRONT});
}

TEST(ProcessControlTest, RestartedPanelWaitsUntilTheOldOneIsGone) {
  test::IsolatedEnvironment env;
  auto old = std::make_unique<PanelInstance>();
  ASSERT_TRUE(old->ClaimSingleInstance());
  ASSERT_TRUE(old->WaitForRestartHandOver());

  // The old panel lets go of the single-instance mutex before it starts its successor.
  old->ReleaseSingleInstance();
  PanelInstance successor;
  ASSERT_TRUE(successor.ClaimSingleInstance());
  std::atomic<bool> handedOver = false;
  std::atomic<pid_t> waiter = 0;
  std::thread start([&] {
    waiter = test::CurrentThreadId();
    successor.WaitForRestartHandOver();
    handedOver = true;
  });
  // The successor must be asleep on the restart mutex, not merely not yet started.
  ASSERT_TRUE(test::WaitFor([&] { return waiter != 0; }));
  // Checking handedOver right after starting the thread would also pass if there were no wait at
  // all; being blocked proves the thread is asleep on the mutex.
  ASSERT_TRUE(test::WaitUntilBlocked(waiter));
  EXPECT_FALSE(handedOver) << "the successor went on while the old panel still ran";
  // Destroying the old instance releases the restart mutex and wakes the successor.
  old.reset();
  start.join();
  EXPECT_TRUE(handedOver);
}

TEST(ProcessControlTest, ServiceThatClosesQuicklyShowsNoCountdown) {
  test::IsolatedEnvironment env;
  test::TempDir dir;
  LocalServiceProcess service(WriteServiceScript(dir), [](std::chrono::milliseconds) {
    // This pause returns once the window is gone, so Stop ends with kClosed before any countdown
    // step.
    test::WaitFor([] { return !LocalServiceProcess::WindowExists(); });
  });
  EXPECT_FALSE(LocalServiceProcess::WindowExists());
  std::string error;
  ASSERT_TRUE(service.Launch(error)) << error;
  ASSERT_TRUE(test::WaitFor([] { return LocalServiceProcess::WindowExists(); }));

  SpyView view;
  EXPECT_EQ(service.Stop(view), ServiceStopResult::kClosed);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(view.processed, 3);
  EXPECT_TRUE(service.process().WaitForExit(15000));
  // Started from its own folder: its record landed there.
  EXPECT_EQ(dir.read("prog/messages.txt"), "16 0 0\n");
  // With no service window left, a second Stop reports kNotRunning.
  EXPECT_EQ(service.Stop(view), ServiceStopResult::kNotRunning);
}

TEST(ProcessControlTest, ServiceIgnoringCloseIsKilledAfterTheCountdown) {
  test::IsolatedEnvironment env;
  test::TempDir dir;
  LocalServiceProcess service(WriteServiceScript(dir, "--ignore-close"),
                              [](std::chrono::milliseconds ms) { EXPECT_EQ(ms, 330ms); });
  std::string error;
  ASSERT_TRUE(service.Launch(error)) << error;
  ASSERT_TRUE(test::WaitFor([] { return LocalServiceProcess::WindowExists(); }));

  SpyView view;
  EXPECT_EQ(service.Stop(view), ServiceStopResult::kTerminated);
  std::vector<std::pair<int, int>> expected;
  // Passes 5 to 16 show the countdown: pass 5 gives (0,12), pass 8 gives (3,9), pass 9 wraps the
  // dots to (0,8) and pass 16 ends at (3,1), twelve steps in all.
  for (int pass = 5; pass <= 16; ++pass) expected.emplace_back((pass - 5) % 4, 17 - pass);
  EXPECT_EQ(view.shown, expected);
  EXPECT_EQ(view.processed, 48);
  EXPECT_FALSE(service.process().IsRunning());
  EXPECT_FALSE(LocalServiceProcess::WindowExists());
}

TEST(ProcessControlTest, ServiceNotLaunchedByUsCannotBeKilled) {
  test::IsolatedEnvironment env;
  test::TempDir dir;
  std::string script = WriteServiceScript(dir, "--ignore-close");
  ChildProcess foreign;
  std::string error;
  ASSERT_TRUE(ChildProcess::Launch(script, {}, LaunchMode::kHidden, foreign, error));
  ASSERT_TRUE(test::WaitFor([] { return LocalServiceProcess::WindowExists(); }));

  // A panel whose own service ended long ago must not take the foreign one for its own.
  LocalServiceProcess service((dir / "prog/true").string(), [](std::chrono::milliseconds) {});
  dir.write("prog/true", "#!/bin/sh\n");
  chmod((dir / "prog/true").c_str(), 0755);
  ASSERT_TRUE(service.Launch(error));
  ASSERT_TRUE(service.process().WaitForExit(15000));

  SpyView view;
  // The window that is found belongs to a process this object did not launch, so nothing is killed
  // and Stop reports kTerminateFailed.
  EXPECT_EQ(service.Stop(view), ServiceStopResult::kTerminateFailed);
  EXPECT_TRUE(foreign.IsRunning());
  EXPECT_TRUE(foreign.Terminate());
}

TEST(ProcessControlTest, LaunchOfAMissingServiceReportsTheSystemError) {
  test::IsolatedEnvironment env;
  test::TempDir dir;
  LocalServiceProcess service((dir / "orvane_server").string());
  std::string error;
  EXPECT_FALSE(service.Launch(error));
  // This is the system's message text for ENOENT, passed through unchanged.
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(service.process().valid());
}

}  // namespace
}  // namespace orvane
