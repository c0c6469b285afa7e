// The cameras page and the preview panel against the real local service: the quad view of the
// simulated cameras, a click on a quadrant and back, the recording badge and a saved snapshot.
// With ORVANE_PREVIEW_SCREENSHOT set to a file name, the quad view is also saved there as a PNG.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <cstdlib>

#include "base/l10n.h"
#include "base/settings.h"
#include "cameras/gui/cameras_page.h"
#include "preview/gui/preview_panel.h"
#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "support/picture_compare.h"
#include "support/service_link_rig.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/window_thread_link.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

using test::kDeadlineMs;

class LivePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
    ASSERT_TRUE(service.listening());

    auto* layout = new QHBoxLayout(&window);
    frame = new CamerasPage(&window, &link);
    panel = new PreviewPanel(&window);
    layout->addWidget(frame, 1);
    layout->addWidget(panel);
    frame->SetServiceLink(&status, poller.get(), &gate);
    frame->SetPreviewPanel(panel);
    panel->SetComposer(&composer);
    panel->SetStatus(&status);
    panel->SetPoller(poller.get());
    panel->SetGate(&gate);
    panel->AddPage(frame, frame);
    panel->SetCameraOverlaySource(frame, frame);
    link.handle = [this](uint32_t code, uintptr_t w, intptr_t l) -> intptr_t {
      if (code == WM_CAMERA_LISTS || code == WM_SERVICE_STATE) {
        return frame->HandleServiceMessage(code, w, l);
      }
      return panel->HandleServiceMessage(code, w, l);
    };
    window.resize(820, 320);
    window.show();
    ASSERT_TRUE(poller->Start());
    frame->EnableControls();
  }
  void TearDown() override {
    poller->Stop([] { QCoreApplication::processEvents(); });
    link.handle = [](uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
  }

  // Waits until a new picture was shown after this call and the condition holds.
  bool WaitForPicture(const std::function<bool()>& condition) {
    const qint64 before = panel->ShownPicture().cacheKey();
    return QTest::qWaitFor(
        [&] { return panel->ShownPicture().cacheKey() != before && condition(); }, kDeadlineMs);
  }

  test::IsolatedEnvironment env;
  test::ServiceProcess service{test::FreePort()};
  test::WindowThreadLink link;
  test::ServiceLinkRig rig{link, service.port()};
  InterfaceGate& gate = rig.gate;
  StatusTracker& status = rig.status;
  PreviewComposer& composer = rig.composer;
  std::unique_ptr<ServicePoller>& poller = rig.poller;
  QWidget window;
  CamerasPage* frame = nullptr;
  PreviewPanel* panel = nullptr;
};

TEST_F(LivePanelTest, QuadViewQuadrantClickRecordingBadgeAndSnapshot) {
  // The service starts with its four cameras in use: the quad view of four different scenes.
  ASSERT_TRUE(WaitForPicture([&] {
    return frame->CamerasList()->count() == 4 && panel->SelectedView() == 0 &&
           panel->State() == PreviewState::Showing;
  }));
  const QImage quad = panel->ShownPicture();
  const QColor first = test::AverageColour(quad, {20, 30, 120, 80});
  for (const QRect r :
       {QRect(180, 30, 120, 80), QRect(20, 150, 120, 80), QRect(180, 150, 120, 80)}) {
    const QColor c = test::AverageColour(quad, r);
    EXPECT_GT(test::ColourDistance(c, first), 20)
        << "quadrant at " << r.x() << "," << r.y() << " looks like the first one";
  }

  // A click on the third quadrant shows that camera alone; another click returns to the quad.
  QTest::mouseClick(panel->PictureLabel(), Qt::LeftButton, {}, QPoint(20, 150));
  EXPECT_EQ(panel->SelectedView(), 3);
  EXPECT_EQ(frame->CamerasList()->currentRow(), frame->Logic().Current());
  ASSERT_TRUE(WaitForPicture([&] { return composer.LiveSlot() == 3; }));
  QTest::mouseClick(panel->PictureLabel(), Qt::LeftButton, {}, QPoint(200, 30));
  EXPECT_EQ(panel->SelectedView(), 0);
  ASSERT_TRUE(WaitForPicture([&] { return composer.LiveSlot() == 0; }));

  // The record action: the service reports manual recording and the badge appears.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.IsOpen(); }, kDeadlineMs));
  frame->RecordClick();
  ASSERT_TRUE(WaitForPicture([&] { return status.ManualRecording(); }));
  ASSERT_TRUE(WaitForPicture([] { return true; }));
  const QImage recording = panel->ShownPicture();
  int redPixels = 0;
  for (int y = 5; y < 20; ++y) {
    for (int x = 9; x < 120; ++x) redPixels += recording.pixelColor(x, y) == QColor(255, 0, 0);
  }
  EXPECT_GT(redPixels, 20);
  EXPECT_EQ(frame->RecordLabel()->text().toStdString(), Text("rec_2"));

  if (const char* shot = std::getenv("ORVANE_PREVIEW_SCREENSHOT")) window.grab().save(shot);

  // The snapshot saves the picture as shown, badges included.
  test::TempDir dir;
  const QString path = QString::fromStdString((dir / "snap.jpg").string());
  MessageBoxes::QueueFileAnswer(path);
  const QImage shown = panel->ShownPicture();
  panel->Snapshot();
  const QImage saved(path);
  ASSERT_EQ(saved.size(), shown.size());
  EXPECT_LT(test::MeanDifference(saved.convertToFormat(QImage::Format_RGB32), shown), 3.0);
}

}  // namespace
}  // namespace orvane
