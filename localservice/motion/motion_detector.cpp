/*
 * Turns each RGB frame into a 16 x 12 grid of mean brightness and counts the watched cells that
 * changed by more than the noise margin since the previous frame. It then scales that count into a
 * 0..100 level. SetAreas chooses which cells are watched, and Feed reads the same watched_ and
 * watchedCount_. An area change therefore takes effect on the next frame without dropping the
 * stored previous grid.
 */
#include "motion/motion_detector.h"

#include <algorithm>
#include <cstdlib>

namespace orvane {

int MotionDetector::Feed(const RgbFrame& frame) {
  // A frame narrower or shorter than the grid would give cells with no pixels and a division by
  // zero below, and a short pixel buffer would be read past its end. Either case also drops the
  // stored grid, so the next good frame gives 0 as well.
  if (frame.width < kCellsX || frame.height < kCellsY ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * frame.height * 3) {
    hasPrevious_ = false;
    level_ = 0;
    return level_;
  }
  std::array<int, kCellsX * kCellsY> means{};
  for (int cy = 0; cy < kCellsY; ++cy) {
    // Cell edges split the frame in proportion: with a height of 240, cell row 3 spans y 60 to 79.
    // A height not divisible by 12 gives rows that differ by at most one pixel.
    const int y0 = cy * frame.height / kCellsY;
    const int y1 = (cy + 1) * frame.height / kCellsY;
    for (int cx = 0; cx < kCellsX; ++cx) {
      const int x0 = cx * frame.width / kCellsX;
      const int x1 = (cx + 1) * frame.width / kCellsX;
      long sum = 0;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = frame.Row(y) + x0 * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
          // Integer approximation of the luma weights 0.299, 0.587, 0.114.
          sum += (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8;
        }
      }
      means[cy * kCellsX + cx] = static_cast<int>(sum / ((y1 - y0) * (x1 - x0)));
    }
  }
  int changed = 0;
  if (hasPrevious_) {
    for (size_t i = 0; i < means.size(); ++i) {
      if (watched_[i] && std::abs(means[i] - previous_[i]) > kNoiseMargin) ++changed;
    }
  }
  previous_ = means;
  hasPrevious_ = true;
  // With all 192 cells watched and 4 of them changed, the level is 4 * 100 * 6 / 192 = 12. With
  // only 20 cells watched, the same 4 give 120, which is capped at 100.
  level_ = std::min(100, changed * 100 * kGain / std::max(watchedCount_, 1));
  return level_;
}

void MotionDetector::SetAreas(const std::vector<MotionArea>& areas) {
  // Unchanged areas keep the watched cells as they are, so repeated calls with the same areas cost
  // only the comparison.
  if (areas == areas_) return;
  areas_ = areas;
  if (areas.empty()) {
    watched_.fill(true);
    watchedCount_ = kCellsX * kCellsY;
    return;
  }
  constexpr int kCellW = MotionAreas::kPictureWidth / kCellsX;
  constexpr int kCellH = MotionAreas::kPictureHeight / kCellsY;
  watched_.fill(false);
  for (const MotionArea& a : areas) {
    bool any = false;
    for (int cy = 0; cy < kCellsY; ++cy) {
      // A cell counts when its centre lies inside the area, with the area's right and bottom edges
      // excluded.
      const int y = cy * kCellH + kCellH / 2;
      for (int cx = 0; cx < kCellsX; ++cx) {
        const int x = cx * kCellW + kCellW / 2;
        if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) {
          watched_[cy * kCellsX + cx] = true;
          any = true;
        }
      }
    }
    // An area too small to hold any cell centre still watches one cell: the one holding the area's
    // midpoint, clamped into the grid.
    if (!any) {
      const int cx = std::clamp((a.left + a.right) / 2 / kCellW, 0, kCellsX - 1);
      const int cy = std::clamp((a.top + a.bottom) / 2 / kCellH, 0, kCellsY - 1);
      watched_[cy * kCellsX + cx] = true;
    }
  }
  watchedCount_ = static_cast<int>(std::count(watched_.begin(), watched_.end(), true));
}

}  // namespace orvane
