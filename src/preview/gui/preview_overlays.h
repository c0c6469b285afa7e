#pragma once

#include <string>

#include "preview/preview_logic.h"

class QImage;

namespace orvane {

// The overlays drawn into the shown picture, in the small fixed-pitch overlay font.

// Live: per motion badge of the plan a white "M" box framed and written in its level colour, with
// the plan's camera number for that badge; then, while recording, the red "Rec" box after the last
// badge. A plan with neither leaves the picture untouched.
void PaintLiveOverlay(QImage& picture, const LiveOverlay& overlay);

// Playback: the frame time at the bottom right, above the time strip, and the numbers of the
// cameras shown below the name strips, each on black.
void PaintPlaybackOverlay(QImage& picture, const std::string& frameTime, int viewCamera);

}  // namespace orvane
