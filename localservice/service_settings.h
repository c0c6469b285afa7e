#pragma once

#include <string>
#include <vector>

#include "base/settings_catalogue.h"
#include "camera_list.h"

namespace orvane {

// Settings of the local service itself, in its own section of the shared settings file.
namespace svc {
inline constexpr std::string_view kLocalService = "LocalService";
// Number of simulated webcams.
inline constexpr cfg::IntSetting kSimulatedCameras{kLocalService, "SimulatedCameras", 4, 0, 16};
// The preview slots as list indices, "0,1,2,3" with -1 for an empty slot.
inline constexpr cfg::StringSetting kSlots{kLocalService, "Slots", ""};
// Bound on the number of network camera records read at start.
inline constexpr int kMaxNetworkCameras = 64;
}  // namespace svc

// The names of the network camera records of [IpCameras], in record order; records without a
// value are skipped.
std::vector<std::string> ReadNetworkCameraNames();

// The camera list as configured now: the simulated webcams, the network cameras and the stored
// slots.
CameraList LoadCameraList();

// Motion settings of one camera, [Motions|name] Ignore and NL.
struct MotionDetectionSettings {
  bool detect = false;
  int threshold = cfg::kMotionLevelDefault;
};
MotionDetectionSettings ReadMotionSettings(const std::string& camera);

}  // namespace orvane
