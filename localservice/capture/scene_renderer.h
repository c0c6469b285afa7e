#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "media/picture_adjustments.h"
#include "media/rgb_frame.h"

namespace orvane {

// How one simulated camera looks: its colours and the timing of its moving shapes. Scenes differ
// per camera so that each tile of the quad view is recognisable.
struct SceneStyle {
  Rgb skyTop;
  Rgb skyBottom;
  Rgb ball;
  Rgb box;
  double ballSpeedX = 1.0;
  double ballSpeedY = 1.0;
  int cycleOffsetMs = 0;
  bool noPicture = false;  // a camera without a picture source: static backdrop with a note
  // The camera's second video input: the same moment for every camera, a ball that stands still
  // and a box that moves only along the band from 2/3 to 19/24 of the height.
  bool secondView = false;
  PictureAdjustments adjust;  // what the device does to the scene (not to the captions)
  // A real webcam's latest picture, shown instead of a scene.
  std::shared_ptr<const RgbFrame> picture;
};

// The style of the camera at this position of the simulated set (webcams), cycling after eight.
SceneStyle WebcamStyle(int index);
// The style of the same camera on its second video input.
SceneStyle SecondViewStyle(SceneStyle style);
// The style of a network camera whose picture is not fetched.
SceneStyle NoPictureStyle();

// Shapes move for this long in each cycle and then rest, so motion detection has something to
// report and something to fall quiet after.
constexpr int kSceneCycleMs = 12000;
constexpr int kSceneMovingMs = 7000;

// Renders the scene at the frame's size (already set by the caller) for the given moment: a
// gradient backdrop, a ball and a box that move (or the camera's own picture, or NO PICTURE), with
// the strips of DrawTileStrips.
void RenderScene(RgbFrame& frame, const SceneStyle& style, const std::string& name,
                 std::chrono::system_clock::time_point when);
// The same without the strips: the picture alone, as motion detection looks at it.
void RenderScenePicture(RgbFrame& frame, const SceneStyle& style,
                        std::chrono::system_clock::time_point when);

// The strips every camera's picture carries, whatever its source, drawn over the frame: the
// camera's name on a dark strip along the top, the local date and time on one along the bottom
// (the time alone on a frame too narrow for both). Each is TileStripHeight(width) high.
void DrawTileStrips(RgbFrame& frame, const std::string& name,
                    std::chrono::system_clock::time_point when);

// The local time of day as HH:MM:SS.
std::string ClockText(std::chrono::system_clock::time_point when);
// The local date and time as YYYY-MM-DD HH:MM:SS: digits only, the same in every language.
std::string TileTimeText(std::chrono::system_clock::time_point when);

}  // namespace orvane
