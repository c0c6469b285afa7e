#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QAction>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/gui/panel_application.h"
#include "base/ip_camera_record.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/popup_messenger.h"
#include "service_settings.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "support/helper_window.h"
#include "support/live_service.h"
#include "support/main_window_fixture.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

std::string ServiceProgram() {
  return ORVANE_BINARY_DIR "/bin/orvane_server";
}

// The panel application and main window over an isolated data folder, with the local service on a
// free port.
class PanelServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ORVANE_SERVICE_PORT", std::to_string(test::FreePort()).c_str(), 1);
    InitFolders();
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
  }
  void TearDown() override {
    MessageBoxes::SetTestMode(false);
    unsetenv("ORVANE_SERVICE_PORT");
  }

  bool WaitOnLine(MainWindow& window) {
    return QTest::qWaitFor(
        [&] {
          return window.StatusText(0).trimmed() == QString::fromStdString(Text("sta_6")).trimmed();
        },
        test::kDeadlineMs);
  }

  test::IsolatedEnvironment env_;
  PanelInstance instance_;
};

TEST_F(PanelServiceTest, LaunchesAbsentServiceRelaunchesItWhenKilledAndClosesItOnExit) {
  PanelApplication panel(instance_, "", ServiceProgram());
  MainWindow window(&panel, MainWindowHooks{});
  panel.SetMainWindow(&window);
  panel.StartServiceLink();

  // The poller asks for pictures to show only while the window is on the screen.
  ASSERT_NE(panel.poller(), nullptr);
  EXPECT_FALSE(panel.poller()->MainWindowVisible()) << "the window starts hidden";
  ASSERT_TRUE(WaitOnLine(window)) << window.StatusText(0).toStdString();
  window.hide();
  EXPECT_FALSE(panel.poller()->MainWindowVisible());
  window.show();
  EXPECT_TRUE(panel.poller()->MainWindowVisible());

  ChildProcess& service = panel.service().process();
  ASSERT_TRUE(service.IsRunning());
  const pid_t first = service.pid();

  ASSERT_TRUE(service.Terminate());
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.pid() != first && service.IsRunning(); },
                              test::kDeadlineMs))
      << "the panel did not launch the service again";
  ASSERT_TRUE(WaitOnLine(window)) << window.StatusText(0).toStdString();

  panel.StopLocalService(false);
  EXPECT_FALSE(LocalServiceProcess::WindowExists());
  EXPECT_TRUE(service.WaitForExit(15000));
  EXPECT_TRUE(MessageBoxes::History().empty());
}

TEST_F(PanelServiceTest, ServiceIgnoringTheCloseRequestIsEndedAfterTheCountdown) {
  test::TempDir dir;
  dir.write("prog/orvane_server", "#!/bin/sh\nexec " + test::TestWindowProgram() + " --class " +
                                      kServiceWindowClass + " --ignore-close\n");
  chmod((dir / "prog/orvane_server").c_str(), 0755);
  PanelApplication panel(instance_, "", (dir / "prog/orvane_server").string());
  MainWindow window(&panel, MainWindowHooks{});
  panel.SetMainWindow(&window);
  panel.StartServiceLink();
  ASSERT_TRUE(
      QTest::qWaitFor([] { return LocalServiceProcess::WindowExists(); }, test::kDeadlineMs));

  panel.StopLocalService(false);
  EXPECT_FALSE(panel.service().process().IsRunning());
  EXPECT_FALSE(LocalServiceProcess::WindowExists());
  EXPECT_TRUE(MessageBoxes::History().empty()) << "the kill must have succeeded";
}

TEST_F(PanelServiceTest, RestartClosesTheServiceAndHandsOverToTheNewCopy) {
  ASSERT_TRUE(instance_.ClaimSingleInstance());
  ASSERT_TRUE(instance_.WaitForRestartHandOver());
  test::TempDir dir;
  ChildProcess service =
      test::StartTestWindow(kServiceWindowClass, {"--record", (dir / "service.txt").string()});
  ASSERT_TRUE(service.valid());
  // The new copy: a script that notes its start.
  dir.write("next/orvane", "#!/bin/sh\necho started > \"$PWD/started.txt\"\n");
  chmod((dir / "next/orvane").c_str(), 0755);

  PanelApplication panel(instance_, "", ServiceProgram());
  panel.SetRestartProgram((dir / "next/orvane").string());
  MainWindow window(&panel, MainWindowHooks{});
  panel.SetMainWindow(&window);
  panel.RestartControlPanel();

  EXPECT_TRUE(panel.ending());
  EXPECT_TRUE(test::WaitFor([&] { return dir.read("next/started.txt") == "started\n"; }));
  EXPECT_TRUE(service.WaitForExit(15000)) << "the service was not told to close";
  EXPECT_EQ(dir.read("service.txt"), "16 0 0\n");
  // The new copy can take the single-instance mutex at once but waits for the restart mutex
  // until this process ends.
  PanelInstance next;
  EXPECT_TRUE(next.ClaimSingleInstance());
  NamedMutex restart(kRestartMutexName);
  EXPECT_FALSE(restart.TryAcquire());
}

// One network camera that never answers (a closed loopback port) beside a simulated one. Its
// failure is the camera's, not the service's: the panel stays on-line, and the one pop-up that
// names the camera stays up while the service reports its state after every status reply; no
// generic service failure pop-up replaces it.
TEST_F(PanelServiceTest, AFailedCameraIsAnnouncedOnceAndTheAnnouncementStaysReadable) {
  WriteSetting(svc::kSimulatedCameras, 1);
  const IpCameraRecord camera = test::NetworkCameraRecord(
      "?http://127.0.0.1:" + std::to_string(test::FreePort()) + "^snapshot.jpg");
  WriteSetting(cfg::kIpCameraCount, 1);
  WriteSetting(cfg::kIpCameras, camera.name, EncodeStoredSecret(IpCameraRecordText(camera)));

  PanelApplication panel(instance_, "", ServiceProgram());
  MainWindow window(&panel, MainWindowHooks{});
  panel.SetMainWindow(&window);
  panel.StartServiceLink();
  const QString named = "Network camera #1 stopped sending pictures.";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window.Messenger()->IsOpen() && window.Messenger()->Message().contains(named); },
      test::kDeadlineMs))
      << window.Messenger()->Message().toStdString();
  EXPECT_EQ(window.Messenger()->Icon(), NoticeIcon::kError);

  // More status replies come: a manual recording started after the pop-up showed appears in one
  // and its end in a later one, so the state reports of both have been posted before the end is
  // seen.
  ASSERT_NE(panel.poller(), nullptr);
  panel.poller()->Enqueue("PV10");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return panel.status()->ManualRecording(); }, test::kDeadlineMs));
  panel.poller()->Enqueue("PV00");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !panel.status()->ManualRecording(); }, test::kDeadlineMs));
  ASSERT_TRUE(test::RunPostedEvents());

  EXPECT_TRUE(window.Messenger()->IsOpen());
  EXPECT_TRUE(window.Messenger()->Message().contains(named))
      << window.Messenger()->Message().toStdString();
  EXPECT_FALSE(panel.status()->Failure());
  EXPECT_TRUE(WaitOnLine(window)) << window.StatusText(0).toStdString();

  panel.StopLocalService(false);
  EXPECT_TRUE(MessageBoxes::History().empty());
}

// The panel application installs the desktop's own opener: help pages and the gallery folder go to
// xdg-open, here a stand-in early on PATH that notes its arguments. The offscreen platform opens
// nothing, so ctest runs this test again on a virtual X display (gui_app.DesktopShellOnX).
TEST_F(PanelServiceTest, HelpPagesAndTheGalleryOpenThroughXdgOpen) {
  if (QGuiApplication::platformName() == "offscreen") {
    GTEST_SKIP() << "the offscreen platform has no desktop services";
  }
  test::TempDir dir;
  dir.write("bin/xdg-open",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (dir / "opened.txt").string() + "\"\n");
  chmod((dir / "bin/xdg-open").c_str(), 0755);
  struct PathFirst {
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    explicit PathFirst(const std::string& folder) {
      setenv("PATH", (folder + ":" + saved).c_str(), 1);
    }
    ~PathFirst() { setenv("PATH", saved.c_str(), 1); }
  } path((dir / "bin").string());
  const std::string gallery = (dir / "Pictures").string() + "/";
  WriteSetting(cfg::kGalleryDir, gallery);

  PanelApplication panel(instance_, "", ServiceProgram());
  MainWindow window(&panel, MainWindowHooks{});
  window.MenuAction("FAQ")->trigger();
  window.MenuAction("Support")->trigger();
  window.MenuAction("Gallery")->trigger();
  std::vector<std::string> opened;
  EXPECT_TRUE(test::WaitFor([&] {
    opened.clear();
    std::istringstream lines(dir.read("opened.txt"));
    for (std::string line; std::getline(lines, line);) opened.push_back(line);
    return opened.size() >= 3;
  }));
  // Each opening is a process of its own; they may finish in any order.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened,
            (std::vector<std::string>{"file://" + gallery, "https://www.orvane.example/en/help",
                                      "https://www.orvane.example/en/support"}));
  std::ifstream log(env_.panelLog());
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(log)), {}).find("View Galery"),
            std::string::npos);
}

}  // namespace
}  // namespace orvane
