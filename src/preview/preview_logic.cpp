/*
 * Pure helpers for the preview panel, with no state: they map a click to a tile, map the pressed
 * view buttons to a selected view, and build a snapshot file name. They also work out where marks
 * go on the 320x240 picture. PlanLiveOverlay places every live mark through LiveMarkTop, and
 * RecordingBadgeLeft then puts the recording badge after the last motion badge it drew.
 */
#include "preview/preview_logic.h"

#include <cstdio>

namespace orvane {

// Points exactly on a midline belong to the left or top tile. For example, (200, 50) on 320x240:
// 200 > 160 adds 1 and 50 is not above 120, so the result is tile 2.
int PreviewTileAt(int x, int y, int width, int height) {
  int tile = 1;
  if (x > width / 2) tile += 1;
  if (y > height / 2) tile += 2;
  return tile;
}

int SelectedViewFromButtons(bool quadDown, const std::array<bool, 4>& singleDown) {
  // Counting down means the highest-numbered pressed single view wins over any lower one and over
  // the quad button.
  for (int view = 4; view >= 1; --view) {
    if (singleDown[view - 1]) return view;
  }
  return quadDown ? 0 : -1;
}

std::string SnapshotFileName(const std::string& prefix, int selectedView, const std::tm& t) {
  char stamp[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the stamp takes 15 characters
  // of the 32.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d.%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string camera = selectedView == 0 ? "all" : std::to_string(selectedView);
  return prefix + "." + stamp + "." + camera + ".jpg";
}

int LiveMarkTop(int liveSlot) {
  // A tile of the four-camera view is half the picture wide, so its strip height is taken for 160
  // pixels; a single view uses the full 320. Marks start 3 pixels below the strip.
  return TileStripHeight(liveSlot == 0 ? kPreviewWidth / 2 : kPreviewWidth) + 3;
}

LiveOverlay PlanLiveOverlay(const LiveOverlayInput& in) {
  LiveOverlay out;
  out.recording = in.recording;
  out.recordingTop = LiveMarkTop(in.liveSlot);
  if (!in.motionShown) return out;
  for (const int tile : {2, 3, 4, 1}) {
    if (in.liveSlot != 0 && in.liveSlot != tile) continue;
    // A slot whose level equals kEmptySlotMotionLevel gets neither badge nor number.
    if (in.levels[tile - 1] == kEmptySlotMotionLevel) continue;
    // A raised motion flag wins (red); otherwise the colour is green when the cameras page has
    // detection on for the slot, and blue in every other case.
    const PreviewColour colour = in.motionFlags[tile - 1]     ? kBadgeRed
                                 : in.motionOnSlots[tile - 1] ? kBadgeGreen
                                                              : kBadgeBlue;
    const std::string number = std::to_string(tile);
    if (in.liveSlot == 0) {
      // Tiles 2 and 4 sit in the right half and tiles 3 and 4 in the lower half. For example, tile
      // 4 puts its badge at (165, 120 + top) and its number at (300, 120 + top).
      const int x = tile % 2 == 0 ? 160 : 0;
      const int y = (tile >= 3 ? 120 : 0) + LiveMarkTop(0);
      out.badges.push_back({tile, x + 5, y, colour});
      out.numbers.push_back({number, x + 140, y, kTextBlack});
    } else {
      const int y = LiveMarkTop(tile);
      out.badges.push_back({tile, 5, y, colour});
      // In a single view, the camera number is written only while the four-camera action is
      // available.
      if (in.quadButtonEnabled) out.numbers.push_back({number, 300, y, kTextBlack});
    }
  }
  return out;
}

int PlaybackMarkTop() {
  return TileStripHeight(kPreviewWidth) + 3;
}

int PlaybackTimeBottom() {
  return kPreviewHeight - TileStripHeight(kPreviewWidth) - 2;
}

std::vector<PreviewLabel> PlaybackCameraNumbers(int viewCamera) {
  const int top = PlaybackMarkTop();
  if (viewCamera != 0) return {{std::to_string(viewCamera), 300, top, kTextWhite}};
  return {{"1", 140, top, kTextWhite},
          {"2", 300, top, kTextWhite},
          {"3", 140, 120 + top, kTextWhite},
          {"4", 300, 120 + top, kTextWhite}};
}

int RecordingBadgeLeft(int lastBadgeRight) {
  // A negative right edge means no motion badge was drawn.
  return lastBadgeRight < 0 ? 9 : lastBadgeRight + 4;
}

}  // namespace orvane
