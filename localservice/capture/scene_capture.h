#pragma once

#include "media/jpeg_tile_encoder.h"
#include "media/rgb_frame.h"
#include "recording/recording_engine.h"

namespace orvane {

class LocalServiceState;

// The pictures of the simulated cameras as their source delivers them: a 320 x 240 JPEG of the
// camera in a slot at a moment.
class SceneCapture : public FrameSource {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr int kQuality = 70;

  explicit SceneCapture(LocalServiceState& state) : state_(state), encoder_(kQuality) {}

  std::optional<CapturedPicture> Capture(int slot,
                                         std::chrono::system_clock::time_point when) override;

 private:
  LocalServiceState& state_;
  JpegTileEncoder encoder_;
  RgbFrame frame_;
};

}  // namespace orvane
