/*
 * Maps webcam controls to panel rows and maps panel changes to ordered control writes, then
 * carries them out through a VideoDevice. kPartners links a manual control to the automatic
 * control that overrides it; Find, PartnerOf and Offered use it to decide which controls become
 * rows and what each auto flag shows. The device functions read controls or inputs afresh on each
 * call.
 */
#include "capture/webcam_controls.h"

#include <linux/videodev2.h>

#include <algorithm>

namespace orvane {

namespace {

struct AutoPartner {
  uint32_t control;
  uint32_t automatic;
  int manualValue;  // the partner's value that means "manual"
};

// Each entry holds a manual control, its automatic partner and the partner value meaning manual;
// exposure's partner is a menu, so its manual value is a named mode rather than 0.
constexpr AutoPartner kPartners[] = {
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, 0},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, 0},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, 0},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, 0},
    {V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS, 0},
};

// Disabled controls count as absent, so a disabled partner leaves its control without an auto
// flag.
const DeviceControl* Find(const std::vector<DeviceControl>& controls, uint32_t id) {
  const auto at = std::find_if(controls.begin(), controls.end(),
                               [id](const DeviceControl& c) { return c.id == id && !c.disabled; });
  return at == controls.end() ? nullptr : &*at;
}

const AutoPartner* PartnerOf(uint32_t control) {
  for (const AutoPartner& p : kPartners) {
    if (p.control == control) return &p;
  }
  return nullptr;
}

// Automatic partners are never rows of their own; their state shows as the auto flag of the
// control they override.
bool IsAutomaticControl(uint32_t id) {
  return std::any_of(std::begin(kPartners), std::end(kPartners),
                     [id](const AutoPartner& p) { return p.automatic == id; });
}

bool Offered(const DeviceControl& c) {
  return !c.disabled && !IsAutomaticControl(c.id) &&
         (c.type == DeviceControl::kInteger || c.type == DeviceControl::kBoolean) && c.max >= c.min;
}

// The value of the automatic partner that switches it on: its default when that is not manual,
// else the highest value that is not manual (automatic exposure: aperture priority).
int AutomaticValue(const DeviceControl& partner, int manualValue) {
  if (partner.type == DeviceControl::kBoolean) return 1;
  if (partner.defaultValue != manualValue) return partner.defaultValue;
  return partner.max != manualValue ? partner.max : partner.min;
}

}  // namespace

std::vector<DeviceProperty> WebcamProperties(const std::vector<DeviceControl>& controls) {
  std::vector<DeviceProperty> properties;
  for (const DeviceControl& c : controls) {
    if (!Offered(c)) continue;
    DeviceProperty p;
    p.id = static_cast<int>(c.id);
    p.name = c.name;
    // Booleans always show as 0..1 whatever range the driver reports, and the value is clamped
    // into the row's range.
    p.min = c.type == DeviceControl::kBoolean ? 0 : c.min;
    p.max = c.type == DeviceControl::kBoolean ? 1 : c.max;
    p.value = std::clamp(c.value, p.min, p.max);
    if (const AutoPartner* partner = PartnerOf(c.id)) {
      if (const DeviceControl* automatic = Find(controls, partner->automatic)) {
        p.autoCapable = true;
        // Auto is on whenever the partner holds anything other than its manual value.
        p.automatic = automatic->value != partner->manualValue;
      }
    }
    properties.push_back(std::move(p));
  }
  return properties;
}

std::optional<std::vector<ControlWrite>> WritesToSet(const std::vector<DeviceControl>& controls,
                                                     uint32_t id, int value, bool automatic) {
  const DeviceControl* control = Find(controls, id);
  // Automatic controls and menus are rejected here too, so the panel can only set rows that
  // WebcamProperties offers.
  if (!control || !Offered(*control)) return std::nullopt;
  std::vector<ControlWrite> writes;
  const AutoPartner* partner = PartnerOf(id);
  const DeviceControl* partnerControl = partner ? Find(controls, partner->automatic) : nullptr;
  // The mode write comes first so the device is already manual when the value arrives; with no
  // usable partner the auto flag is ignored and only the value is written.
  if (partnerControl) {
    writes.push_back(
        {partner->automatic,
         automatic ? AutomaticValue(*partnerControl, partner->manualValue) : partner->manualValue});
    if (automatic) return writes;
  }
  const int max = control->type == DeviceControl::kBoolean ? 1 : control->max;
  const int min = control->type == DeviceControl::kBoolean ? 0 : control->min;
  int v = std::clamp(value, min, max);
  // Rounds down onto the step grid counted from min: min 3, step 5, value 14 gives 3 + 11 / 5 * 5
  // = 13.
  if (control->step > 1) v = min + (v - min) / control->step * control->step;
  writes.push_back({id, v});
  return writes;
}

std::vector<ControlWrite> WritesToRestoreDefaults(const std::vector<DeviceControl>& controls) {
  std::vector<ControlWrite> automatic;
  std::vector<ControlWrite> values;
  for (const DeviceControl& c : controls) {
    if (c.disabled) continue;
    // Automatic controls are restored even when their manual control is not offered, and they are
    // gathered apart so every mode write comes before every value write.
    if (IsAutomaticControl(c.id)) {
      automatic.push_back({c.id, c.defaultValue});
    } else if (Offered(c)) {
      values.push_back({c.id, c.defaultValue});
    }
  }
  automatic.insert(automatic.end(), values.begin(), values.end());
  return automatic;
}

std::optional<DeviceSettings> ReadWebcamSettings(VideoDevice& device, int index,
                                                 const std::string& name, std::string& error) {
  std::vector<DeviceControl> controls;
  if (!device.Controls(controls, error)) return std::nullopt;
  return DeviceSettings{index, name, WebcamProperties(controls)};
}

std::optional<VideoInputs> ReadWebcamInputs(VideoDevice& device, std::string& error) {
  std::vector<DeviceInput> inputs;
  int current = 0;
  if (!device.Inputs(inputs, current, error)) return std::nullopt;
  VideoInputs result;
  for (const DeviceInput& input : inputs) {
    result.names.push_back(input.name.empty() ? "Input " + std::to_string(input.index + 1)
                                              : input.name);
    if (static_cast<int>(input.index) == current) {
      // selected is the position in names, not the device's input index; if no input matches
      // current it keeps the VideoInputs default.
      result.selected = static_cast<int>(result.names.size()) - 1;
    }
  }
  return result;
}

namespace {

bool Apply(VideoDevice& device, const std::vector<ControlWrite>& writes, std::string& error) {
  for (const ControlWrite& write : writes) {
    if (!device.SetControl(write.id, write.value, error)) return false;
  }
  return true;
}

}  // namespace

bool SetWebcamProperty(VideoDevice& device, uint32_t id, int value, bool automatic,
                       std::string& error) {
  std::vector<DeviceControl> controls;
  if (!device.Controls(controls, error)) return false;
  const auto writes = WritesToSet(controls, id, value, automatic);
  if (!writes) {
    error = "the camera has no property " + std::to_string(id);
    return false;
  }
  return Apply(device, *writes, error);
}

bool RestoreWebcamDefaults(VideoDevice& device, std::string& error) {
  std::vector<DeviceControl> controls;
  return device.Controls(controls, error) &&
         Apply(device, WritesToRestoreDefaults(controls), error);
}

bool SelectWebcamInput(VideoDevice& device, int input, std::string& error) {
  std::vector<DeviceInput> inputs;
  int current = 0;
  if (!device.Inputs(inputs, current, error)) return false;
  if (input < 0 || input >= static_cast<int>(inputs.size())) {
    error = "the camera has no input " + std::to_string(input);
    return false;
  }
  // input is a position in the list that ReadWebcamInputs produced, mapped here back to the
  // device's own index.
  return device.SelectInput(static_cast<int>(inputs[input].index), error);
}

std::optional<uint32_t> ChooseCaptureFormat(const std::vector<DeviceFormat>& formats) {
  // The outer loop holds the preference, so Motion-JPEG wins wherever it appears in the device's
  // list.
  for (const uint32_t wanted : {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}) {
    for (const DeviceFormat& f : formats) {
      if (f.fourcc == wanted) return wanted;
    }
  }
  return std::nullopt;
}

bool YuyvToRgb(const uint8_t* yuyv, size_t size, int width, int height, std::vector<uint8_t>& rgb) {
  // Pixels come in pairs that share one chroma sample, hence the even width; rows are taken as
  // packed with no padding.
  if (width <= 0 || height <= 0 || width % 2 != 0) return false;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Example: 640 x 480 needs at least 614400 bytes and gives 921600 RGB bytes; bytes beyond the
  // frame are ignored.
  if (size < pixels * 2) return false;
  rgb.resize(pixels * 3);
  const auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  // Each four bytes Y0 U Y1 V yield two RGB pixels; the sums are fixed point scaled by 256, with
  // 128 added to round before the shift, and results are clamped to 0..255.
  for (size_t i = 0, o = 0; i + 3 < pixels * 2; i += 4, o += 6) {
    const int u = yuyv[i + 1] - 128;
    const int v = yuyv[i + 3] - 128;
    for (int k = 0; k < 2; ++k) {
      const int c = 298 * (yuyv[i + 2 * k] - 16);
      rgb[o + 3 * k] = clamp((c + 409 * v + 128) >> 8);
      rgb[o + 3 * k + 1] = clamp((c - 100 * u - 208 * v + 128) >> 8);
      rgb[o + 3 * k + 2] = clamp((c + 516 * u + 128) >> 8);
    }
  }
  return true;
}

}  // namespace orvane
