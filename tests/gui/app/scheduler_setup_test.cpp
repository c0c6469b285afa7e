// The record scheduler joined as the program joins it: the camera list's scheduler action opens
// the viewer, whose wizard and running states go through a real poller to the real service, which
// runs the item on a replaced schedule clock.
#include "app/gui/scheduler_setup.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include "app/gui/preview_setup.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "cameras/gui/cameras_page.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "scheduler/gui/schedule_viewer_dialog.h"
#include "scheduler/gui/schedule_wizard_dialog.h"
#include "support/service_link_rig.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/window_thread_link.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

using test::kDeadlineMs;

TEST(SchedulerSetup, CameraRowsFollowTheNewestSlotMapAndTheMotionSettings) {
  test::IsolatedEnvironment env;
  InitFolders();
  WriteSetting("Motions|Cam B", "Ignore", false);
  const std::string list =
      std::string("xxxxCam A;xxxxCam B;xxxxCam C;") + std::string("\x02\xff\x00\xff", 4);
  auto rows = SchedulerSetup::CameraRows(list, "");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].slot, 1);
  EXPECT_EQ(rows[0].name, "Cam C");
  EXPECT_EQ(rows[1].slot, 3);
  rows = SchedulerSetup::CameraRows(list, std::string("\x01\x09\xff\x00", 4));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Cam B");
  EXPECT_TRUE(rows[0].alwaysOn);
  EXPECT_EQ(rows[1].slot, 4);
  EXPECT_FALSE(rows[1].alwaysOn);
  EXPECT_TRUE(SchedulerSetup::CameraRows("ab;", "").empty());
}

TEST(SchedulerSetup, AnItemMadeInTheWizardRunsInTheServiceAndShowsRunningUntilItsEnd) {
  test::IsolatedEnvironment env;
  InitFolders();
  ResetL10n();
  MessageBoxes::SetTestMode(true);
  setenv("ORVANE_SCHEDULE_CLOCK", "2024-03-06 09:00:45", 1);
  test::ServiceProcess service(test::FreePort());
  unsetenv("ORVANE_SCHEDULE_CLOCK");
  ASSERT_TRUE(service.listening());

  test::WindowThreadLink link;
  test::ServiceLinkRig rig(link, service.port());
  MainWindowHooks hooks;
  PreviewSetup preview(hooks);
  SchedulerSetup setup(
      hooks, [&rig] { return &rig.status; },
      [&rig](const std::string& command) { rig.poller->Enqueue(command); });
  QWidget window;
  auto* cameras = dynamic_cast<CamerasPage*>(hooks.createCamerasFrame(new QWidget(&window), &link));
  ASSERT_NE(cameras, nullptr);
  link.handle = [&](uint32_t code, uintptr_t w, intptr_t l) -> intptr_t {
    if (code == WM_SCHEDULE) ToolDialog::Broadcast(code, w, l);
    if (code == WM_CAMERA_LISTS) cameras->HandleServiceMessage(code, w, l);
    return 0;
  };
  preview.ConnectServiceLink(&rig.composer, &rig.status, rig.poller.get(), &rig.gate);
  ASSERT_TRUE(rig.poller->Start());
  // The poller stops before the windows go.
  const test::PollerStop stop(*rig.poller, [] { QApplication::processEvents(); });
  cameras->EnableControls();
  // The scheduler action is there once the list shows checked cameras.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !rig.status.CameraListText().empty() && cameras->Logic().SchedulerEnabled(); },
      kDeadlineMs));

  cameras->RunHotKey("ActionShowScheduler");
  ScheduleViewerDialog* viewer = setup.Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());

  // Every day 09:00-09:01, recording camera 2 only.
  QTest::mouseClick(viewer->NewButton(), Qt::LeftButton);
  ScheduleWizardDialog* wizard = viewer->Wizard();
  ASSERT_NE(wizard, nullptr);
  ASSERT_EQ(wizard->CamerasList()->count(), 4);  // the service's four cameras are in use
  QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);
  wizard->TimeChoice()->setChecked(true);
  wizard->FromPicker()->setTime(QTime(9, 0));
  wizard->ToPicker()->setTime(QTime(9, 1));
  QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);
  for (int row : {0, 2, 3}) wizard->CamerasList()->item(row)->setCheckState(Qt::Unchecked);
  QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);

  auto state = [viewer] {
    return viewer->List()->topLevelItemCount() == 1
               ? viewer->List()->topLevelItem(0)->text(4).toStdString()
               : std::string();
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return state() == Text("shd_3"); }, kDeadlineMs));
  EXPECT_EQ(ReadSetting(cfg::kSchedulerItems, "2109000901", ""), "12");
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.status.ScheduledRecording(); }, kDeadlineMs));
  // The schedule clock passes 09:01 within seconds: the item is on, no longer running.
  EXPECT_TRUE(QTest::qWaitFor([&] { return state() == Text("shd_1"); }, kDeadlineMs));

  viewer->close();
  MessageBoxes::SetTestMode(false);
}

}  // namespace
}  // namespace orvane
