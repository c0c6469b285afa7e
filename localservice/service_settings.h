#pragma once

#include <string>
#include <vector>

#include "base/settings_catalogue.h"
#include "capture/camera_list.h"
#include "servicelink/motion_settings_text.h"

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
// [Camera|name] Unplugged=1 unplugs a simulated webcam: the camera stops delivering pictures (its
// picture says NO PICTURE) and counts as failed; while it is in a slot the status carries the
// failure flags and the panel gets a pop-up naming it. Unplugged=0, or no key, plugs it in again.
// Read about once a second while the camera is in a slot.
inline constexpr std::string_view kUnplugged = "Unplugged";

// The viewer endpoint: live pictures over HTTPS for browsers on the network, open while a viewer
// password exists and the service is on line.
inline constexpr std::string_view kViewer = cfg::kViewer;
inline constexpr cfg::BoolSetting kViewerEnabled = cfg::kViewerEnabled;
inline constexpr cfg::StringSetting kViewerListen = cfg::kViewerListen;
inline constexpr cfg::IntSetting kViewerPort = cfg::kViewerPort;
// Written by the service: the SHA-256 fingerprint of its certificate, for the panel to show.
inline constexpr cfg::StringSetting kViewerFingerprint = cfg::kViewerFingerprint;
// Off-line mode (PO1 / PO0), restored at start.
inline constexpr cfg::BoolSetting kOffline = cfg::kServiceOffline;
}  // namespace svc

// The names of the network camera records of [IpCameras], in record order; records without a
// value or that do not decode into a record are skipped.
std::vector<std::string> ReadNetworkCameraNames();

// The camera list as configured now: the simulated webcams, the network cameras and the stored
// slots.
CameraList LoadCameraList();

// Motion settings of one camera, [Motions|name] Ignore, NL and Area (the enabled areas clipped to
// the picture; empty = the whole picture).
struct MotionDetectionSettings {
  bool detect = false;
  int threshold = cfg::kMotionLevelDefault;
  std::vector<MotionArea> areas;
};
MotionDetectionSettings ReadMotionSettings(const std::string& camera);

// Whether the settings call a simulated webcam unplugged, [Camera|name] Unplugged.
bool ReadCameraUnplugged(const std::string& camera);

}  // namespace orvane
