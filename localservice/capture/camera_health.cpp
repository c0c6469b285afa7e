#include "capture/camera_health.h"

namespace orvane {

bool CameraHealth::Report(int index, bool working, std::string_view reason) {
  if (!Known(index)) return false;
  Camera& camera = cameras_[static_cast<size_t>(index)];
  if (camera.failed == !working) return false;
  camera.failed = !working;
  camera.reason = working ? std::string() : std::string(reason);
  return true;
}

bool CameraHealth::Failed(int index) const {
  return Known(index) && cameras_[static_cast<size_t>(index)].failed;
}

std::string CameraHealth::Reason(int index) const {
  return Known(index) ? cameras_[static_cast<size_t>(index)].reason : std::string();
}

bool CameraHealth::DueForLook(int index, TimePoint now, std::chrono::milliseconds interval) {
  if (!Known(index)) return false;
  std::optional<TimePoint>& lookedAt = cameras_[static_cast<size_t>(index)].lookedAt;
  if (lookedAt && now - *lookedAt < interval) return false;
  lookedAt = now;
  return true;
}

std::string CameraFailedMessage(std::string_view name, std::string_view reason) {
  std::string text = "POPUP: icoE" + std::string(name) + " has stopped working";
  if (!reason.empty()) text += ": " + std::string(reason);
  return text + ".";
}

}  // namespace orvane
