#include "preview/gui/preview_panel.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <fstream>
#include <regex>

#include "base/settings.h"
#include "preview/preview_logic.h"
#include "preview/preview_page.h"
#include "servicelink/interface_gate.h"
#include "servicelink/live_tiles.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "support/picture_compare.h"
#include "support/picture_stream.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

using test::SpyLink;

// A page that records what the picture and the view buttons tell it.
class SpyPage : public IPreviewPage {
 public:
  std::vector<int> tiles;
  std::vector<int> views;
  void ViewButtonClicked(int view) override { views.push_back(view); }
  void PictureClicked(int tile) override { tiles.push_back(tile); }
  bool PictureClickable() const override { return true; }
  bool IsShown() const override { return true; }
};

// A payload of one header record and one 160 x 120 tile of a single colour at (x, y).
std::string SolidTile(int x, int y, QColor colour, bool withHeader) {
  QImage tile(160, 120, QImage::Format_RGB888);
  tile.fill(colour);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, tile.constBits(), 160, int(tile.bytesPerLine()), 120, TJPF_RGB, &out, &size,
              TJSAMP_420, 90, 0);
  const auto parts = test::SplitJpeg(std::string(reinterpret_cast<char*>(out), size));
  tjFree(out);
  tjDestroy(tj);
  std::string payload = withHeader ? test::Record(1, parts.header) : std::string();
  return payload + test::TileRecord(uint16_t(x), uint16_t(y), 160, 120, parts.scan);
}

class PreviewPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    link.SetHandler([this](const SpyLink::Message& m) {
      return panel.HandleServiceMessage(m.code, m.wParam, m.lParam) ? 1 : 0;
    });
    panel.SetComposer(&composer);
    panel.SetStatus(&status);
    panel.SetGate(&gate);
    panel.AddPage(&pageOwner, &page);
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
  }
  void TearDown() override { link.SetHandler({}); }

  // Starts the live view of a slot the way the cameras page does.
  void StartLive(int slot) { link.Send(WM_PREVIEW_CONTROL, 1, slot); }
  void ApplyFlags(const std::string& flags) {
    std::atomic<bool> seen{true};
    status.ApplyStatusReply(flags, seen);
  }

  test::IsolatedEnvironment env;
  SpyLink link;
  InterfaceGate gate;
  std::vector<std::string> queued;
  StatusTracker status{link, gate, [] { return true; }, ""};
  PreviewComposer composer{link, [this](const std::string& c) { queued.push_back(c); },
                           [this](std::string_view r) { status.SetMotionRecord(r); }};
  SpyPage page;
  QObject pageOwner;
  PreviewPanel panel;
};

TEST_F(PreviewPanelTest, ComposesTilesAndShowsThePictureOnlyWhenComplete) {
  StartLive(0);
  EXPECT_EQ(queued, std::vector<std::string>{"S 0 0 320 240 320 240 0"});
  EXPECT_EQ(panel.State(), PreviewState::Waiting);

  composer.PictureReply(SolidTile(0, 0, Qt::red, true) + SolidTile(160, 0, Qt::green, false), 1);
  EXPECT_EQ(panel.State(), PreviewState::Waiting);
  composer.PictureReply(SolidTile(0, 120, Qt::blue, false) + SolidTile(160, 120, Qt::yellow, false),
                        4);
  ASSERT_EQ(panel.State(), PreviewState::Showing);
  EXPECT_TRUE(gate.IsOpen());

  const QImage& shown = panel.ShownPicture();
  ASSERT_EQ(shown.size(), QSize(320, 240));
  const struct {
    QRect area;
    QColor colour;
  } quadrants[] = {{{40, 40, 80, 40}, Qt::red},
                   {{200, 40, 80, 40}, Qt::green},
                   {{40, 160, 80, 40}, Qt::blue},
                   {{200, 160, 80, 40}, Qt::yellow}};
  for (const auto& q : quadrants) {
    const QColor got = test::AverageColour(shown, q.area);
    EXPECT_NEAR(got.red(), q.colour.red(), 6) << q.area.x() << "," << q.area.y();
    EXPECT_NEAR(got.green(), q.colour.green(), 6) << q.area.x() << "," << q.area.y();
    EXPECT_NEAR(got.blue(), q.colour.blue(), 6) << q.area.x() << "," << q.area.y();
  }
}

TEST_F(PreviewPanelTest, TheFirstLivePictureOfTheRunIsLoggedOnce) {
  ServicePoller poller(status, &composer, 1);  // never started: the link's start is what counts
  panel.SetPoller(&poller);
  link.Send(WM_PREVIEW_CONTROL, 2, 1);  // a played-back picture is not a live one
  composer.PictureReply(SolidTile(0, 0, Qt::gray, true), 4);
  StartLive(0);
  composer.PictureReply(SolidTile(0, 0, Qt::gray, true), 4);
  composer.PictureReply(SolidTile(0, 0, Qt::gray, true), 4);
  ASSERT_EQ(panel.State(), PreviewState::Showing);

  std::ifstream in(LogFilePath(), std::ios::binary);
  const std::string log(std::istreambuf_iterator<char>(in), {});
  const std::regex line(
      "\tInformation\t\tMain App - First live picture shown, \\d+ ms after the service link "
      "started\r\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), line), {}), 1) << log;
}

TEST_F(PreviewPanelTest, QuadOverlayShowsMotionAndRecordingBadges) {
  ApplyFlags("0000000110000");  // manual recording and motion detection on
  StartLive(0);
  composer.PictureReply(
      SolidTile(0, 120, Qt::darkGray, true) + test::MotionRecord(0x04, 10, 10, 10, 10), 4);
  ASSERT_EQ(panel.State(), PreviewState::Showing);
  const QImage& shown = panel.ShownPicture();
  // The marks sit just below the strip with the camera's name at the top of each tile. Camera 3
  // reports motion: its badge frame is red with its top left corner at (5, 134).
  const int top = LiveMarkTop(0);
  EXPECT_EQ(shown.pixelColor(5, 120 + top), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(6, 120 + top + 1), QColor(Qt::white));
  // Camera 2's badge is blue (motion detection not switched on for it on the cameras page).
  EXPECT_EQ(shown.pixelColor(165, top), QColor(0, 0, 255));
  // The recording badge follows the last motion badge (camera 1's at x 5) on the marks' line.
  bool redOnMarksLine = false;
  for (int x = 14; x < 80; ++x) redOnMarksLine |= shown.pixelColor(x, top) == QColor(255, 0, 0);
  EXPECT_TRUE(redOnMarksLine);
  // Nothing is drawn over the name and time strips of any tile: there each tile shows what it
  // shows in its middle, where no mark goes.
  const int strip = TileStripHeight(160);
  for (const QPoint corner : {QPoint(0, 0), QPoint(160, 0), QPoint(0, 120), QPoint(160, 120)}) {
    const QRgb plain = shown.pixel(corner + QPoint(80, 60));
    for (const int y : {0, 120 - strip}) {
      for (int row = y; row < y + strip; ++row) {
        for (int x = 0; x < 160; ++x) {
          ASSERT_EQ(shown.pixel(corner + QPoint(x, row)), plain)
              << corner.x() + x << "," << corner.y() + row;
        }
      }
    }
  }
}

TEST_F(PreviewPanelTest, SignalsWhileStoppedLeaveThePanelAlone) {
  StartLive(1);
  link.Send(WM_PREVIEW_CONTROL, 0, 0);
  EXPECT_EQ(panel.State(), PreviewState::Stopped);
  EXPECT_EQ(queued.back(), "E");
  link.Send(WM_PICTURE_TILE, 0, 0);
  link.Send(WM_PICTURE_DONE, 0, 0);
  EXPECT_EQ(panel.State(), PreviewState::Stopped);
  EXPECT_TRUE(panel.ShownPicture().isNull());
}

TEST_F(PreviewPanelTest, ARefusalIsShownAsTheCaption) {
  StartLive(3);
  gate.SetOpen(false);
  composer.Refusal("Camera 3 is not in use");
  EXPECT_EQ(panel.State(), PreviewState::Message);
  EXPECT_EQ(panel.Caption(), "Camera 3 is not in use");
  EXPECT_TRUE(composer.Suspended());
  EXPECT_TRUE(gate.IsOpen());
}

// Which tile lies under a point is PreviewTileAt's (unit tested); here a click on the picture
// reaches the page with its own coordinates, x and y unswapped: the top right tile is 2.
TEST_F(PreviewPanelTest, ClicksOnThePictureNameTheTile) {
  panel.show();
  StartLive(0);
  composer.PictureReply(SolidTile(0, 0, Qt::gray, true), 4);
  QTest::mousePress(panel.PictureLabel(), Qt::LeftButton, {}, QPoint(300, 10));
  EXPECT_EQ(page.tiles, std::vector<int>{2});
  QTest::mouseClick(panel.ViewButton(4), Qt::LeftButton);
  EXPECT_EQ(panel.SelectedView(), 4);
  EXPECT_EQ(page.views, std::vector<int>{4});
}

TEST_F(PreviewPanelTest, SnapshotNameAndFile) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 12;
  t.tm_hour = 14;
  t.tm_min = 3;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  panel.SetClock([when] { return when; });
  panel.SetViewButton(2);
  EXPECT_TRUE(panel.SnapshotName().endsWith(".20261212.140309.2.jpg"))
      << panel.SnapshotName().toStdString();
  panel.SetViewButton(0);
  EXPECT_TRUE(panel.SnapshotName().endsWith(".all.jpg"));

  StartLive(0);
  composer.PictureReply(SolidTile(0, 0, QColor(200, 30, 60), true), 4);
  test::TempDir dir;
  const QString path = QString::fromStdString((dir / "shot").string());
  MessageBoxes::QueueFileAnswer(path);
  panel.Snapshot();
  QImage saved(path + ".jpg");  // the default extension is added
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(320, 240));
  const QColor got =
      test::AverageColour(saved.convertToFormat(QImage::Format_RGB32), {40, 40, 80, 40});
  EXPECT_NEAR(got.red(), 200, 6);
  EXPECT_NEAR(got.green(), 30, 6);
  EXPECT_NEAR(got.blue(), 60, 6);

  // A file that cannot be written is reported, not swallowed.
  MessageBoxes::ClearTestState();
  MessageBoxes::QueueFileAnswer(QString::fromStdString((dir / "no" / "such" / "x.jpg").string()));
  panel.Snapshot();
  ASSERT_FALSE(MessageBoxes::History().empty());
  EXPECT_EQ(MessageBoxes::History().back().icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace orvane
