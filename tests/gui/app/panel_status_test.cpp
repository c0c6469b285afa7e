// What the panel says about the real service while a camera fails: the status bar, the on/off
// state and the pop-up, with the panel application, its poller and the main window as shipped.

#include <gtest/gtest.h>

#include <QTest>

#include <string>

#include "app/gui/panel_application.h"
#include "base/ip_camera_record.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/popup_messenger.h"
#include "service_settings.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "support/live_service.h"
#include "support/loopback_socket.h"
#include "support/main_window_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

class PanelStatusTest : public ::testing::Test {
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

  test::IsolatedEnvironment env_;
  PanelInstance instance_;
};

// One network camera that never answers (a closed loopback port) beside a simulated one. Its
// failure is the camera's, not the service's: the panel stays on-line, and the one pop-up that
// names the camera stays up while the service reports its state after every status reply; no
// generic service failure pop-up replaces it.
TEST_F(PanelStatusTest, AFailedCameraIsAnnouncedOnceAndTheAnnouncementStaysReadable) {
  WriteSetting(svc::kSimulatedCameras, 1);
  const IpCameraRecord camera = test::NetworkCameraRecord(
      "?http://127.0.0.1:" + std::to_string(test::FreePort()) + "^snapshot.jpg");
  WriteSetting(cfg::kIpCameraCount, 1);
  WriteSetting(cfg::kIpCameras, camera.name, EncodeStoredSecret(IpCameraRecordText(camera)));

  PanelApplication panel(instance_, "", ORVANE_BINARY_DIR "/bin/orvane_server");
  MainWindow window(&panel, MainWindowHooks{});
  panel.SetMainWindow(&window);
  panel.StartServiceLink();
  const QString online = QString::fromStdString(Text("sta_6")).trimmed();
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
  EXPECT_EQ(window.StatusText(0).trimmed(), online);

  panel.StopLocalService(false);
  EXPECT_TRUE(MessageBoxes::History().empty());
}

}  // namespace
}  // namespace orvane
