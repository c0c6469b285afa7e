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
  EXPECT_EQ(o.badges[0].y, 134);
  EXPECT_EQ(o.badges[0].colour, kBadgeRed);
  EXPECT_EQ(o.badges[1].tile, 4);
  EXPECT_EQ(o.badges[1].x, 165);
  EXPECT_EQ(o.badges[1].colour, kBadgeBlue);
  EXPECT_EQ(o.badges[2].tile, 1);
  EXPECT_EQ(o.badges[2].colour, kBadgeGreen);
  ASSERT_EQ(o.numbers.size(), 3u);
  EXPECT_EQ(o.numbers[0].text, "3");
  EXPECT_EQ(o.numbers[0].x, 140);
  EXPECT_EQ(o.numbers[0].y, 134);
  EXPECT_EQ(o.numbers[1].x, 300);
  EXPECT_TRUE(o.recording);
  EXPECT_EQ(o.recordingTop, 14);
}

TEST(PreviewLogic, SingleCameraOverlay) {
  LiveOverlayInput in;
  in.liveSlot = 2;
  in.motionShown = true;
  const LiveOverlay alone = PlanLiveOverlay(in);
  ASSERT_EQ(alone.badges.size(), 1u);
  EXPECT_EQ(alone.badges[0].tile, 2);
  EXPECT_EQ(alone.badges[0].x, 5);
  EXPECT_EQ(alone.badges[0].y, 25);
  EXPECT_TRUE(alone.numbers.empty());  // a single camera in the list has no quad view
  in.quadButtonEnabled = true;
  const LiveOverlay withQuad = PlanLiveOverlay(in);
  ASSERT_EQ(withQuad.numbers.size(), 1u);
  EXPECT_EQ(withQuad.numbers[0].x, 300);
  in.motionShown = false;
  EXPECT_TRUE(PlanLiveOverlay(in).badges.empty());
}

// The service draws a strip with the camera's name along the top of every tile and one with the
// date and time along its bottom; no mark covers either, in the quad view or a single one. Each
// mark sits in its own tile below the name strip, with room for its height above the time strip.
TEST(PreviewLogic, MarksKeepOffTheNameAndTimeStrips) {
  constexpr int kMarkHeight = 16;  // a line of the overlay font in the badge's frame
  for (const int slot : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(slot);
    LiveOverlayInput in;
    in.liveSlot = slot;
    in.motionShown = true;
    in.recording = true;
    in.quadButtonEnabled = true;
    const LiveOverlay o = PlanLiveOverlay(in);
    const int width = slot == 0 ? kPreviewWidth / 2 : kPreviewWidth;
    const int height = slot == 0 ? kPreviewHeight / 2 : kPreviewHeight;
    const int strip = TileStripHeight(width);
    const auto keepsOff = [&](int tile, int y) {
      const int top = slot == 0 && tile >= 3 ? height : 0;
      EXPECT_GE(y, top + strip) << "tile " << tile;
      EXPECT_LE(y + kMarkHeight, top + height - strip) << "tile " << tile;
    };
    EXPECT_EQ(o.badges.size(), slot == 0 ? 4u : 1u);
    EXPECT_EQ(o.numbers.size(), o.badges.size());
    for (const MotionBadge& badge : o.badges) keepsOff(badge.tile, badge.y);
    for (const PreviewLabel& number : o.numbers) keepsOff(std::stoi(number.text), number.y);
    // The recording badge follows tile 1's badge in the quad view, the one badge in a single view.
    keepsOff(slot == 0 ? 1 : slot, o.recordingTop);
  }
}

TEST(PreviewLogic, PlaybackNumbersAndRecordingBadge) {
  EXPECT_EQ(PlaybackCameraNumbers(3).size(), 1u);
  EXPECT_EQ(PlaybackCameraNumbers(0).size(), 4u);
  // Below the name strip of a single camera's picture, the taller one, whatever the view.
  EXPECT_EQ(PlaybackCameraNumbers(0)[2].y, 145);
  EXPECT_EQ(PlaybackCameraNumbers(3)[0].y, 25);
  EXPECT_EQ(PlaybackTimeBottom(), 216);
  EXPECT_EQ(RecordingBadgeLeft(-1), 9);
  EXPECT_EQ(RecordingBadgeLeft(20), 24);
}

}  // namespace
}  // namespace orvane
