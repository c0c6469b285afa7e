#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/video_device.h"
#include "servicelink/device_settings_text.h"

namespace orvane {

// How the controls of a real webcam appear to the panel and how the panel's changes reach them.
// A control with an automatic partner (white balance temperature and automatic white balance,
// absolute exposure and automatic exposure, gain and automatic gain, ...) is one row whose auto
// flag is the partner; the automatic controls themselves, menus other than those, and disabled or
// read-only controls are not offered.

// The rows of the device settings text.
std::vector<DeviceProperty> WebcamProperties(const std::vector<DeviceControl>& controls);

// One control write, in order.
struct ControlWrite {
  uint32_t id = 0;
  int value = 0;
  bool operator==(const ControlWrite&) const = default;
};
// The writes for the panel's "set": the partner switched to automatic or manual, then (when
// manual) the value clamped to the control's range and step. Nothing for an unknown control.
std::optional<std::vector<ControlWrite>> WritesToSet(const std::vector<DeviceControl>& controls,
                                                     uint32_t id, int value, bool automatic);
// The writes that put every offered control and its partner back to their defaults, automatic
// modes first.
std::vector<ControlWrite> WritesToRestoreDefaults(const std::vector<DeviceControl>& controls);

// The device commands of a webcam through the seam: its settings and inputs as the "PN" and "PB"
// texts give them, one property set (PNs), every property back to its default (PNd), an input
// chosen (PBs). False or nothing with the reason when the device refuses.
std::optional<DeviceSettings> ReadWebcamSettings(VideoDevice& device, int index,
                                                 const std::string& name, std::string& error);
std::optional<VideoInputs> ReadWebcamInputs(VideoDevice& device, std::string& error);
bool SetWebcamProperty(VideoDevice& device, uint32_t id, int value, bool automatic,
                       std::string& error);
bool RestoreWebcamDefaults(VideoDevice& device, std::string& error);
bool SelectWebcamInput(VideoDevice& device, int input, std::string& error);

// The capture format: Motion-JPEG when the device offers it, else YUYV 4:2:2; nothing otherwise.
std::optional<uint32_t> ChooseCaptureFormat(const std::vector<DeviceFormat>& formats);

// Converts packed YUYV 4:2:2 (width even) to packed RGB; false when the data is too short.
bool YuyvToRgb(const uint8_t* yuyv, size_t size, int width, int height, std::vector<uint8_t>& rgb);

}  // namespace orvane
