#pragma once

#include "media/rgb_frame.h"

namespace orvane {

// What a capture device does to its picture: brightness (or automatic brightness, which brings the
// picture's mean to mid-grey), contrast, saturation (128 is neutral for all three) and mirroring.
struct PictureAdjustments {
  static constexpr int kNeutral = 128;
  int brightness = kNeutral;
  bool autoBrightness = false;
  int contrast = kNeutral;
  int saturation = kNeutral;
  bool mirror = false;

  bool Neutral() const {
    return brightness == kNeutral && !autoBrightness && contrast == kNeutral &&
           saturation == kNeutral && !mirror;
  }
};

void ApplyPictureAdjustments(RgbFrame& frame, const PictureAdjustments& adjust);

}  // namespace orvane
