/*
 * Reads the local service's camera, slot, motion and unplug settings from the shared settings file
 * and turns them into the values the capture and detection code uses. Each function reads the file
 * again on every call.
 */
#include "service_settings.h"

#include "base/ip_camera_record.h"
#include "base/settings.h"

namespace orvane {

std::vector<std::string> ReadNetworkCameraNames() {
  std::vector<std::string> names;
  // The stored count is capped at kMaxNetworkCameras, so at most records 1 to 64 are looked at.
  // The list holds each record's key, not its name.
  const int count = std::min(ReadSetting(cfg::kIpCameraCount), svc::kMaxNetworkCameras);
  for (int k = 1; k <= count; ++k) {
    const std::string key = cfg::IpCameraKey(k);
    IpCameraRecord record;
    if (ReadIpCameraRecord(key, record) && !record.name.empty()) names.push_back(key);
  }
  return names;
}

CameraList LoadCameraList() {
  CameraList list = CameraList::Build(ReadSetting(svc::kSimulatedCameras), ReadNetworkCameraNames(),
                                      ListV4l2CaptureDevices());
  const std::string slots = ReadSetting(svc::kSlots);
  // With no stored slots the list keeps the slots that Build gave it.
  if (!slots.empty()) list.RestoreSlots(slots);
  return list;
}

MotionDetectionSettings ReadMotionSettings(const std::string& camera) {
  const std::string section = cfg::MotionsSection(camera);
  MotionDetectionSettings settings;
  settings.detect = !ReadSetting(section, cfg::kMotionIgnore, cfg::kMotionIgnoreDefault);
  const int threshold = ReadSetting(section, cfg::kMotionLevel, cfg::kMotionLevelDefault);
  // A level outside 0..100, such as 150 or -3, falls back to the default rather than being
  // clamped.
  settings.threshold = threshold >= 0 && threshold <= 100 ? threshold : cfg::kMotionLevelDefault;
  settings.areas = ParseMotionAreas(ReadSetting(section, cfg::kMotionArea, "")).EnabledInPicture();
  return settings;
}

bool ReadCameraUnplugged(const std::string& camera) {
  return ReadSetting(cfg::CameraSection(camera), svc::kUnplugged, false);
}

}  // namespace orvane
