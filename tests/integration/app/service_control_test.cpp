/*
 * Drives ServiceController, which runs the start and stop sequences of the local service, against
 * a Recorder. The Recorder serves as both the view and the link and logs every request as a
 * string, so a whole sequence can be compared in order. The service is a shell script around the
 * test window program, except in the last test, which runs the real server under a supervisor that
 * starts it again when it ends. A pause callback given to LocalServiceProcess stands for the wait
 * between stop passes. Expected texts go through Text, so they match the loaded translations.
 */
#include "app/service_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/l10n.h"
#include "support/helper_window.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// Writes what the start and stop sequences ask of the window and the link, in order.
struct Recorder : IServiceControlView, IServiceLink {
  std::vector<std::string> log;
  bool present = false;

  void ShowStopWaiting(int dots, int secondsLeft) override {
    log.push_back("countdown " + std::to_string(dots) + " " + std::to_string(secondsLeft));
  }
  void ProcessMessages() override {
    // Consecutive calls collapse into one "process" entry, so the logs do not depend on how often
    // a wait pumps messages.
    if (log.empty() || log.back() != "process") log.push_back("process");
  }
  void ShowServiceStarting(const std::string& status) override {
    log.push_back("starting" + status);
  }
  void ShowServicePresentNotice() override { log.push_back("notice RN"); }
  void UpdateServiceState() override { log.push_back("update"); }
  void BeginServiceStop(bool restart) override {
    log.push_back(restart ? "begin restart" : "begin exit");
  }
  void ServiceGoingAway() override { log.push_back("going away"); }
  void DisablePageArea() override { log.push_back("disable pages"); }
  void HideStopWaiting() override { log.push_back("hide waiting"); }
  void SetServiceStatusText(const std::string& text) override { log.push_back("status" + text); }
  void ShowErrorBox(const std::string& text) override { log.push_back("error " + text); }

  void StartPoller() override { log.push_back("start poller"); }
  void StopPoller() override { log.push_back("stop poller"); }
  // This only sets the flag, so tests check presence through the present field rather than the
  // log.
  void MarkServicePresent() override { present = true; }
  bool ServicePresent() const override { return present; }
  void SetPopupText(const std::string& text) override { log.push_back("popup " + text); }
};

// A stand-in local service in its own folder; `ignoreClose` makes it stay on WM_CLOSE.
std::string WriteService(const test::TempDir& dir, bool ignoreClose) {
  // exec keeps the launched pid on the window program, so killing the launched process also
  // removes the window.
  dir.write("prog/orvane_server", "#!/bin/sh\nexec " + test::TestWindowProgram() + " --class " +
                                      kServiceWindowClass + (ignoreClose ? " --ignore-close" : "") +
                                      "\n");
  std::string path = (dir / "prog/orvane_server").string();
  chmod(path.c_str(), 0755);
  return path;
}

void WaitWhileServiceRuns(std::chrono::milliseconds) {
  // Used as the pause: it returns as soon as the window is gone, so a stop ends on its first pass
  // with no countdown.
  test::WaitFor([] { return !LocalServiceProcess::WindowExists(); });
}

class ServiceControlTest : public ::testing::Test {
 protected:
  test::IsolatedEnvironment env_;
  test::TempDir dir_;
  Recorder rec_;
  // The controller passes the status text with a leading space, so "starting" + starting_ matches
  // its log entry exactly.
  const std::string starting_ = " " + Text("sta_3");
};

TEST_F(ServiceControlTest, AbsentServiceIsLaunchedAndPresentOneOnlyNoted) {
  LocalServiceProcess service(WriteService(dir_, false), WaitWhileServiceRuns);
  ServiceController control(rec_, rec_, service);
  control.StartLocalService();
  // With no service window, the controller shows the starting status, launches the service and
  // updates the state.
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"starting" + starting_, "update"}));
  ASSERT_TRUE(test::WaitFor([] { return LocalServiceProcess::WindowExists(); }));

  rec_.log.clear();
  // Now that a window exists, the second call only marks the service present and shows the notice;
  // it launches nothing.
  control.StartLocalService();
  EXPECT_TRUE(rec_.present);
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"notice RN", "update"}));

  control.StopLocalService(false);
  EXPECT_TRUE(service.process().WaitForExit(15000));
}

TEST_F(ServiceControlTest, LaunchFailureNamesTheProgramAndTheReason) {
  LocalServiceProcess service((dir_ / "orvane_server").string());
  ServiceController control(rec_, rec_, service);
  control.StartLocalService();
  // A failed launch puts the program path and the system's reason into one error box, and the
  // state is still updated afterwards.
  EXPECT_EQ(rec_.log,
            (std::vector<std::string>{
                "starting" + starting_,
                "error Create process error.\n" + service.program() + "\nNo such file or directory",
                "update"}));
}

TEST_F(ServiceControlTest, ExitStopsThePollerBeforeClosingTheService) {
  LocalServiceProcess service(WriteService(dir_, false), WaitWhileServiceRuns);
  ServiceController control(rec_, rec_, service);
  std::string error;
  ASSERT_TRUE(service.Launch(error));
  ASSERT_TRUE(test::WaitFor([] { return LocalServiceProcess::WindowExists(); }));

  control.StopLocalService(false);
  // The poller stops before the pages are disabled and the close is posted, so no poll runs
  // against a service that is going away.
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"begin exit", "stop poller", "disable pages",
                                                "process", "hide waiting"}));
  EXPECT_TRUE(service.process().WaitForExit(15000));
}

TEST_F(ServiceControlTest, RestartStartsThePollerAgainOnceTheServiceIsGone) {
  LocalServiceProcess service(WriteService(dir_, true), [](std::chrono::milliseconds) {});
  ServiceController control(rec_, rec_, service);
  std::string error;
  ASSERT_TRUE(service.Launch(error));
  ASSERT_TRUE(test::WaitFor([] { return LocalServiceProcess::WindowExists(); }));

  // The service ignores the close and the pause returns at once, so the stop runs through all its
  // passes, kills the service and then restarts it.
  control.StopLocalService(true);
  ASSERT_GE(rec_.log.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(rec_.log.begin(), rec_.log.begin() + 5),
            (std::vector<std::string>{"begin restart", "stop poller", "going away", "disable pages",
                                      "process"}));
  // The first countdown step shows 0 dots and 12 seconds, the same start as in the process-control
  // countdown.
  EXPECT_EQ(rec_.log[5], "countdown 0 12");
  EXPECT_EQ(std::vector<std::string>(rec_.log.end() - 3, rec_.log.end()),
            (std::vector<std::string>{"hide waiting", "status" + starting_, "start poller"}));
  EXPECT_FALSE(service.process().IsRunning());
}

TEST_F(ServiceControlTest, ServiceThatCannotBeEndedIsReportedAndNotRestarted) {
  ChildProcess foreign;
  std::string error;
  ASSERT_TRUE(
      ChildProcess::Launch(WriteService(dir_, true), {}, LaunchMode::kHidden, foreign, error));
  ASSERT_TRUE(test::WaitFor([] { return LocalServiceProcess::WindowExists(); }));
  LocalServiceProcess service((dir_ / "prog/orvane_server").string(),
                              [](std::chrono::milliseconds) {});
  ServiceController control(rec_, rec_, service);

  control.StopLocalService(true);
  // When a foreign service cannot be ended, the restart is abandoned: a popup carries the error
  // texts, the status resets and the waiting display hides, and no "start poller" follows.
  EXPECT_EQ(std::vector<std::string>(rec_.log.end() - 3, rec_.log.end()),
            (std::vector<std::string>{"popup icoE" + Text("app_1") + " " + Text("app_8"),
                                      "status" + starting_, "hide waiting"}));

  rec_.log.clear();
  control.StopLocalService(false);
  EXPECT_EQ(std::vector<std::string>(rec_.log.end() - 2, rec_.log.end()),
            (std::vector<std::string>{"error " + Text("app_8"), "hide waiting"}));
  EXPECT_TRUE(foreign.IsRunning());
  EXPECT_TRUE(foreign.Terminate());
}

// The computer runs the service as a system service, which the supervisor here starts again
// whenever it ends, as the system does: the panel uses that one, never launches one of its own,
// leaves it running when it ends, and restarts it (after saving options) by asking it to.
TEST_F(ServiceControlTest, SystemServiceIsUsedRestartedOnRequestAndNeverReplaced) {
  // A free port and a runtime folder of its own for this test mean the system-scope lookup finds
  // only the supervised service.
  const uint16_t port = test::FreePort();
  setenv("ORVANE_SERVICE_PORT", std::to_string(port).c_str(), 1);
  setenv("ORVANE_SYSTEM_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  std::filesystem::create_directories(dir_ / "run");
  // A program that is not there: launching it would be logged as an error.
  LocalServiceProcess service((dir_ / "orvane_server").string());
  ServiceController control(rec_, rec_, service);

  // Between two runs of the system service: the panel waits for it.
  control.StartLocalService();
  // In system-service mode, an absent service gets the starting status and an update, but no error
  // appears, so nothing was launched.
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"starting" + starting_, "update"}));

  test::SupervisedService supervised(
      port, {ORVANE_BINARY_DIR "/bin/orvane_server", std::string("--system")});
  std::optional<WindowInfo> first;
  ASSERT_TRUE(test::WaitFor([&] {
    first = FindWindow(kServiceWindowClass, {}, WindowScope::kSystem);
    // The service counts as up only when both its system-scope window exists and its port accepts
    // connections.
    return first.has_value() && test::CanConnect(port);
  }));
  rec_.log.clear();
  control.StartLocalService();
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"notice RN", "update"}));

  rec_.log.clear();
  control.StopLocalService(true);
  EXPECT_EQ(std::vector<std::string>(rec_.log.end() - 3, rec_.log.end()),
            (std::vector<std::string>{"hide waiting", "status" + starting_, "start poller"}));
  // The restart is asked of the system service, which ends once with status 75; the supervisor
  // then starts a new one, told apart by a different pid.
  EXPECT_TRUE(test::WaitFor([&] { return supervised.exits() == std::vector<int>{75}; }));
  std::optional<WindowInfo> second;
  ASSERT_TRUE(test::WaitFor([&] {
    second = FindWindow(kServiceWindowClass, {}, WindowScope::kSystem);
    return second.has_value() && second->pid != first->pid;
  }));

  rec_.log.clear();
  control.StopLocalService(false);
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"begin exit", "stop poller", "disable pages",
                                                "process", "hide waiting"}));
  // The exit sequence left the system service running: PostClose finds nothing to close for this
  // panel, and there were two runs in all.
  EXPECT_FALSE(LocalServiceProcess::PostClose());
  EXPECT_EQ(supervised.runs(), 2);
  EXPECT_TRUE(LocalServiceProcess::WindowExists());
  // These are unset so that later tests do not run in system-service mode.
  unsetenv("ORVANE_SYSTEM_RUNTIME_DIR");
  unsetenv("ORVANE_SERVICE_PORT");
}

}  // namespace
}  // namespace orvane
