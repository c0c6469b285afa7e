#include "preview/preview_logic.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PreviewLogic, TileUnderAClick) {
  const struct {
    int x, y, tile;
  } cases[] = {{161, 10, 2}, {10, 121, 3}, {160, 120, 1}, {319, 239, 4}, {0, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(PreviewTileAt(c.x, c.y, kPreviewWidth, kPreviewHeight), c.tile) << c.x << "," << c.y;
  }
}

TEST(PreviewLogic, SelectedView) {
  EXPECT_EQ(SelectedViewFromButtons(true, {false, false, false, false}), 0);
  EXPECT_EQ(SelectedViewFromButtons(false, {false, true, false, false}), 2);
  EXPECT_EQ(SelectedViewFromButtons(true, {true, false, false, true}), 4);
  EXPECT_EQ(SelectedViewFromButtons(false, {false, false, false, false}), -1);
}

TEST(PreviewLogic, SnapshotFileName) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(SnapshotFileName("snapshot", 2, t), "snapshot.20260307.090503.2.jpg");
  EXPECT_EQ(SnapshotFileName("snapshot", 0, t), "snapshot.20260307.090503.all.jpg");
  EXPECT_EQ(SnapshotFileName("shot", -1, t), "shot.20260307.090503.-1.jpg");
}

TEST(PreviewLogic, QuadOverlayDrawsBadgesInTileOrder) {
  LiveOverlayInput in;
  in.liveSlot = 0;
  in.motionShown = true;
  in.recording = true;
  in.levels = {10, 255, 20, 30};  // camera 2 has no motion measure
  in.motionFlags = {false, false, true, false};
  in.motionOnSlots = {true, false, false, false};
  const LiveOverlay o = PlanLiveOverlay(in);
  ASSERT_EQ(o.badges.size(), 3u);
  EXPECT_EQ(o.badges[0].tile, 3);
  EXPECT_EQ(o.badges[0].x, 5);
  EXPECT_EQ(o.badges[0].y, 125);
  EXPECT_EQ(o.badges[0].colour, kBadgeRed);
  EXPECT_EQ(o.badges[1].tile, 4);
  EXPECT_EQ(o.badges[1].x, 165);
  EXPECT_EQ(o.badges[1].colour, kBadgeBlue);
  EXPECT_EQ(o.badges[2].tile, 1);
  EXPECT_EQ(o.badges[2].colour, kBadgeGreen);
  ASSERT_EQ(o.numbers.size(), 3u);
  EXPECT_EQ(o.numbers[0].text, "3");
  EXPECT_EQ(o.numbers[0].x, 140);
  EXPECT_EQ(o.numbers[0].y, 125);
  EXPECT_EQ(o.numbers[1].x, 300);
  EXPECT_TRUE(o.recording);
}

TEST(PreviewLogic, SingleCameraOverlay) {
  LiveOverlayInput in;
  in.liveSlot = 2;
  in.motionShown = true;
  const LiveOverlay alone = PlanLiveOverlay(in);
  ASSERT_EQ(alone.badges.size(), 1u);
  EXPECT_EQ(alone.badges[0].tile, 2);
  EXPECT_EQ(alone.badges[0].x, 5);
  EXPECT_EQ(alone.badges[0].y, 5);
  EXPECT_TRUE(alone.numbers.empty());  // a single camera in the list has no quad view
  in.quadButtonEnabled = true;
  const LiveOverlay withQuad = PlanLiveOverlay(in);
  ASSERT_EQ(withQuad.numbers.size(), 1u);
  EXPECT_EQ(withQuad.numbers[0].x, 300);
  in.motionShown = false;
  EXPECT_TRUE(PlanLiveOverlay(in).badges.empty());
}

TEST(PreviewLogic, PlaybackNumbersAndRecordingBadge) {
  EXPECT_EQ(PlaybackCameraNumbers(3).size(), 1u);
  EXPECT_EQ(PlaybackCameraNumbers(0).size(), 4u);
  EXPECT_EQ(PlaybackCameraNumbers(0)[2].y, 125);
  EXPECT_EQ(RecordingBadgeLeft(-1), 9);
  EXPECT_EQ(RecordingBadgeLeft(20), 24);
}

}  // namespace
}  // namespace orvane
