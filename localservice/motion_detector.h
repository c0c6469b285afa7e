#pragma once

#include <array>

#include "rgb_frame.h"

namespace orvane {

// Compares successive frames of one camera on a coarse grid of mean brightness. The level is the
// share of grid cells whose brightness changed by more than the noise margin, amplified so that an
// object crossing part of the picture reaches the middle of the 0..100 range.
class MotionDetector {
 public:
  static constexpr int kCellsX = 16;
  static constexpr int kCellsY = 12;
  static constexpr int kNoiseMargin = 6;
  static constexpr int kGain = 6;

  // Takes the next frame and returns its motion level against the previous one; the first frame,
  // and a frame smaller than the grid, give 0.
  int Feed(const RgbFrame& frame);
  int level() const { return level_; }
  void Reset() {
    hasPrevious_ = false;
    level_ = 0;
  }

 private:
  std::array<int, kCellsX * kCellsY> previous_{};
  bool hasPrevious_ = false;
  int level_ = 0;
};

// Motion is reported when the level exceeds the camera's threshold.
inline bool IsMotion(int level, int threshold) {
  return level > threshold;
}

}  // namespace orvane
