/*
 * Renders the camera in a slot into a reused 320 x 240 frame at the given moment and encodes it
 * whole as JPEG under the camera's name. An empty slot or a failed encoding gives no picture.
 */
#include "capture/scene_capture.h"

#include "capture/scene_renderer.h"
#include "local_service_state.h"

namespace orvane {

std::optional<CapturedPicture> SceneCapture::Capture(int slot,
                                                     std::chrono::system_clock::time_point when) {
  const auto camera = state_.CameraInSlot(slot);
  if (!camera) return std::nullopt;
  frame_.Resize(kWidth, kHeight);
  state_.RenderCamera(camera->first, camera->second, frame_, when);
  CapturedPicture picture{camera->second.name, {}};
  if (!encoder_.EncodeWhole(frame_, picture.jpeg)) return std::nullopt;
  return picture;
}

}  // namespace orvane
