// The recordings page and the export joined as the program joins them, over a real poller and
// session. The local service of this branch does not list, play or export recordings yet, so a
// test peer answers L, V and PY the way the service does.
#include "app/gui/recordings_setup.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <atomic>

#include "app/gui/preview_setup.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "preview/gui/preview_panel.h"
#include "recordings/gui/export_progress_window.h"
#include "recordings/gui/recordings_page.h"
#include "servicelink/day_record.h"
#include "support/picture_stream.h"
#include "support/service_link_rig.h"
#include "support/temp_dir.h"
#include "support/test_peer.h"
#include "support/wait_for.h"
#include "support/window_thread_link.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

using test::kDeadlineMs;

std::string TodayText() {
  return QDate::currentDate().toString("yyyyMMdd").toStdString();
}

// What the service answers: the day with 07:10-07:12 recorded, a 50-frame recording that
// answers every picture request with its first frame, and an export that ends after one progress
// report.
ServiceReply Serve(const ServiceRequest& r, std::atomic<int>& progressQueries) {
  const std::string& c = r.command;
  if (c.starts_with("L ")) {
    const QDate today = QDate::currentDate();
    DayRecord day{today.year(), today.month(), today.day(), {}};
    day.kinds[7][10] = day.kinds[7][11] = day.kinds[7][12] = 1;
    return {kReplyRecordings, DayRecordBytes(day), {}};
  }
  if (c.starts_with("V 0 0 320 240 320 240 1 ")) {
    return {kReplyPlayback, std::string("\0\0\0\0\5\0\12\0\0\0\62\0\0\0\0", 15), {}};
  }
  if (c.empty() && r.type != kRequestMotion) {
    return {kReplyPictureLast,
            test::QuadPicturePayload() + test::Record(0, std::string("\4\0\0\0\0", 5)),
            {}};
  }
  if (c.starts_with("PY camera=")) return {0, "PY started", {}};
  if (c == "PY stop=0") return {0, progressQueries++ == 0 ? "PY progress 500" : "PY success", {}};
  return {0, "", {}};
}

TEST(RecordingsSetup, JoinsThePageToThePreviewAndThePyRepliesToTheProgressWindow) {
  test::IsolatedEnvironment env;
  InitFolders();
  MessageBoxes::SetTestMode(true);
  MessageBoxes::ClearTestState();
  std::atomic<int> progressQueries{0};
  test::TestPeer peer([&](const ServiceRequest& r) { return Serve(r, progressQueries); });
  ASSERT_TRUE(peer.started());

  test::WindowThreadLink link;
  test::ServiceLinkRig rig(link, peer.port());
  MainWindowHooks hooks;
  PreviewSetup preview(hooks);
  RecordingsSetup setup(hooks, preview,
                        [&](const std::string& command) { rig.poller->Enqueue(command); });
  ASSERT_TRUE(hooks.createRecordingsFrame);
  QWidget window;
  window.resize(800, 300);
  QWidget* sheet = new QWidget(&window);
  sheet->setGeometry(0, 0, 470, 300);
  preview.PlaceIn(new QWidget(&window));
  setup.CreateProgressWindow(&window);
  ASSERT_NE(setup.ProgressWindow(), nullptr);
  EXPECT_FALSE(setup.ProgressWindow()->isVisible()) << "made hidden at start";

  // The main window's part: list messages to the page, preview messages to the panel.
  link.handle = [&](uint32_t code, uintptr_t w, intptr_t l) -> intptr_t {
    if (PageFrame* page = setup.Frame(); page && page->HandleServiceMessage(code, w, l)) return 1;
    return hooks.previewMessage(code, w, l) ? 1 : 0;
  };
  PageFrame* page = hooks.createRecordingsFrame(sheet, &link);
  ASSERT_EQ(page, setup.Frame());
  preview.ConnectServiceLink(&rig.composer, &rig.status, rig.poller.get(), &rig.gate);
  setup.ConnectServiceLink(&rig.composer, &rig.status, rig.poller.get(), &rig.gate);
  window.show();
  ASSERT_TRUE(rig.poller->Start());
  // The poller stops before the windows its messages reach go.
  const test::PollerStop stop(*rig.poller, [] { QApplication::processEvents(); });

  // The page shown: the day is listed, its run opens paused on its first frame in the preview.
  page->PageShown();
  RecordingsPage* recordings = setup.Frame();
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.Panel()->State() == PreviewState::Showing; },
                              kDeadlineMs));
  EXPECT_EQ(recordings->SelectedKey(), TodayText() + "0710");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return recordings->TimeLabel()->text() == "00:00:00 / 00:00:10"; }, kDeadlineMs));

  // The export's replies reach the progress window on the window thread.
  test::TempDir folder;
  folder.write("clip.avi", "frames");
  ASSERT_TRUE(setup.Job().Start("PY camera=0|codecFCC=0", (folder / "clip.avi").string()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return setup.ProgressWindow()->isVisible(); }, kDeadlineMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !setup.Job().Exporting(); }, kDeadlineMs));
  EXPECT_EQ(setup.ProgressWindow()->Bar()->value(), 500);
  ASSERT_FALSE(MessageBoxes::History().empty());
  EXPECT_TRUE(MessageBoxes::History().back().text.startsWith(
      QString::fromStdString(Text("videoExport_result_success"))));

  rig.poller->Stop([] { QApplication::processEvents(); });
  MessageBoxes::ClearTestState();
}

}  // namespace
}  // namespace orvane
