/*
 * Tracks, per camera, whether it has failed and when it was last looked at; indices outside the
 * list are ignored.
 */
#include "capture/camera_health.h"

namespace orvane {

bool CameraHealth::Report(int index, bool working) {
  if (!Known(index)) return false;
  Camera& camera = cameras_[static_cast<size_t>(index)];
  // Returns true only on a change: reporting working for a working camera returns false.
  if (camera.failed == !working) return false;
  camera.failed = !working;
  return true;
}

bool CameraHealth::Failed(int index) const {
  return Known(index) && cameras_[static_cast<size_t>(index)].failed;
}

bool CameraHealth::DueForLook(int index, TimePoint now, std::chrono::milliseconds interval) {
  if (!Known(index)) return false;
  std::optional<TimePoint>& lookedAt = cameras_[static_cast<size_t>(index)].lookedAt;
  // The first look is always due; later ones are due once `interval` has passed, and each due look
  // restarts the wait.
  if (lookedAt && now - *lookedAt < interval) return false;
  lookedAt = now;
  return true;
}

std::string CameraFailedMessage(std::string_view name) {
  return "POPUP: icoE" + std::string(name) +
         " stopped sending pictures. Its tile shows NO PICTURE until it sends again; the cause is "
         "in "
         "the service log (orvane_server.log).";
}

}  // namespace orvane
