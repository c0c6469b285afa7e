#pragma once

#include <array>
#include <vector>

#include "media/rgb_frame.h"
#include "servicelink/motion_settings_text.h"

namespace orvane {

// Compares successive frames of one camera on a coarse grid of mean brightness. The level is the
// share of the watched grid cells whose brightness changed by more than the noise margin,
// amplified so that an object crossing part of the picture reaches the middle of the 0..100 range.
// The watched cells are those whose centre lies in one of the detection areas, or all cells when
// there are none.
class MotionDetector {
 public:
  static constexpr int kCellsX = 16;
  static constexpr int kCellsY = 12;
  static constexpr int kNoiseMargin = 6;
  static constexpr int kGain = 6;

  // Detection areas in the pixels of a 320 x 240 picture, already clipped to it; empty = the
  // whole picture. Areas that cover no cell centre watch the cell nearest to their middle.
  void SetAreas(const std::vector<MotionArea>& areas);

  // Takes the next frame and returns its motion level against the previous one; the first frame,
  // and a frame smaller than the grid, give 0.
  int Feed(const RgbFrame& frame);
  int level() const { return level_; }
  MotionDetector() { watched_.fill(true); }
  void Reset() {
    hasPrevious_ = false;
    level_ = 0;
  }

 private:
  std::array<int, kCellsX * kCellsY> previous_{};
  std::array<bool, kCellsX * kCellsY> watched_;
  int watchedCount_ = kCellsX * kCellsY;
  std::vector<MotionArea> areas_;
  bool hasPrevious_ = false;
  int level_ = 0;
};

// Motion is reported when the level exceeds the camera's threshold.
inline bool IsMotion(int level, int threshold) {
  return level > threshold;
}

}  // namespace orvane
