/*
 * Keeps the device properties and the video input of each camera in a CameraList, in list order.
 * It answers a real webcam through its device node and a simulated webcam from a record in
 * cameras_ held under mutex_. Network cameras get an empty record, so every query for them comes
 * back empty, false or zero. For a real webcam each call opens the device again through OpenWebcam
 * and passes the request to the webcam_controls functions. LoadStored applies the settings file:
 * webcam values go through Set and SelectInput, and simulated values are written straight into
 * their records.
 */
#include "capture/camera_properties.h"

#include <algorithm>
#include <utility>

#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "capture/webcam_controls.h"

namespace orvane {

namespace {

// Its length is kInputs, and Inputs lists the names in this order, so input 0 shows as "Main
// view".
const char* const kInputNames[CameraProperties::kInputs] = {"Main view", "Second view"};

// An empty path gives null without opening any device.
std::unique_ptr<VideoDevice> OpenWebcam(const std::string& path, std::string& error) {
  return path.empty() ? nullptr : OpenV4l2Device(path, error);
}

}  // namespace

// Only brightness has the true flag that Set and LoadStored read as autoCapable. Every property
// except mirror starts at 128, and RestoreDefaults reuses this list.
std::vector<DeviceProperty> CameraProperties::DefaultProperties() {
  return {{kBrightness, "Brightness", 0, 255, true, 128, false},
          {kContrast, "Contrast", 0, 255, false, 128, false},
          {kSaturation, "Saturation", 0, 255, false, 128, false},
          {kMirror, "Mirror", 0, 1, false, 0, false}};
}

// A camera counts as simulated only when it is not a network camera and has no device node, and
// only those get DefaultProperties. Pushing in list order keeps index i here equal to list index
// i.
CameraProperties::CameraProperties(const CameraList& list) {
  for (const CameraEntry& entry : list.cameras()) {
    Camera camera{entry.name, !entry.network && entry.device.empty(), entry.device, {}, 0};
    if (camera.simulated) camera.properties = DefaultProperties();
    cameras_.push_back(std::move(camera));
  }
}

// Indices stay in step with the CameraList only if this is called for each camera that list
// appends, in the same order. The empty property vector makes Settings and Adjustments answer
// nothing for it.
void CameraProperties::AddNetworkCamera(const std::string& name) {
  std::lock_guard lock(mutex_);
  cameras_.push_back(Camera{name, false, {}, {}, 0});
}

// The webcam pass runs before mutex_ is taken because Set and SelectInput lock mutex_ through
// DeviceOf, and a std::mutex cannot be locked twice by one thread.
void CameraProperties::LoadStored(std::vector<std::string>& problems) {
  for (int index = 0; index < static_cast<int>(cameras_.size()); ++index) {
    if (!cameras_[index].device.empty()) LoadStoredWebcam(index, problems);
  }
  std::lock_guard lock(mutex_);
  for (Camera& camera : cameras_) {
    if (!camera.simulated) continue;
    for (const auto& [key, text] : ReadSection(cfg::CameraSection(camera.name))) {
      // Keys that are not whole numbers are skipped silently. A numeric key naming no property of
      // this camera, or a value that ParseStoredPropertyValue rejects, is reported.
      const auto id = ParseWholeInt(key);
      if (!id) continue;  // other keys of the section, such as Unplugged
      auto property = std::find_if(camera.properties.begin(), camera.properties.end(),
                                   [&](const DeviceProperty& p) { return p.id == *id; });
      const auto stored = ParseStoredPropertyValue(text);
      if (property == camera.properties.end() || !stored) {
        problems.push_back("[" + cfg::CameraSection(camera.name) + "] " + key + "=" + text +
                           " is not a property value of this camera");
        continue;
      }
      // For example, a stored brightness of 300 becomes 255. A stored automatic flag on contrast
      // is dropped because contrast is not autoCapable.
      property->value = std::clamp(stored->value, property->min, property->max);
      property->automatic = property->autoCapable && stored->automatic;
    }
    const std::string input =
        ReadSetting(cfg::CrossbarSection(camera.name), cfg::kCrossbarInput, "");
    // With no stored Input the camera keeps input 0 from the constructor. Only 0 to kInputs-1 is
    // accepted.
    if (input.empty()) continue;
    const auto index = ParseWholeInt(input);
    if (index && *index >= 0 && *index < kInputs) {
      camera.input = *index;
    } else {
      problems.push_back("[" + cfg::CrossbarSection(camera.name) + "] Input=" + input +
                         " is not an input of this camera");
    }
  }
}

// A real webcam takes its stored values through the device; the order of the keys does not matter
// because each set switches the automatic partner as stored.
void CameraProperties::LoadStoredWebcam(int index, std::vector<std::string>& problems) {
  const std::string& name = cameras_[index].name;
  for (const auto& [key, text] : ReadSection(cfg::CameraSection(name))) {
    // Unlike the simulated pass, an unparsable value under a numeric key is reported here. Whether
    // the property id exists is left to the device, which answers through Set's error.
    const auto id = ParseWholeInt(key);
    const auto stored = ParseStoredPropertyValue(text);
    if (!id) continue;
    std::string error = stored ? std::string() : "not a property value";
    if (stored) Set(index, *id, stored->value, stored->automatic, error);
    if (!error.empty()) {
      problems.push_back("[" + cfg::CameraSection(name) + "] " + key + "=" + text + ": " + error);
    }
  }
  // A missing or non-numeric Input is ignored. A number is passed to SelectInput unchecked, so the
  // device judges its range.
  const auto input =
      ParseWholeInt(ReadSetting(cfg::CrossbarSection(name), cfg::kCrossbarInput, ""));
  std::string error;
  if (input && !SelectInput(index, *input, error)) {
    problems.push_back("[" + cfg::CrossbarSection(name) + "] Input: " + error);
  }
}

// The caller must hold mutex_. This returns null for an index outside the list and for any camera
// that is not simulated.
const CameraProperties::Camera* CameraProperties::SimulatedLocked(int index) const {
  if (index < 0 || index >= static_cast<int>(cameras_.size())) return nullptr;
  return cameras_[index].simulated ? &cameras_[index] : nullptr;
}

CameraProperties::Camera* CameraProperties::SimulatedLocked(int index) {
  // Reuses the const overload. Casting const away is sound here because the object itself is not
  // const.
  return const_cast<Camera*>(std::as_const(*this).SimulatedLocked(index));
}

std::string CameraProperties::DeviceOf(int index) const {
  // Takes its own lock, so callers must not hold mutex_. The result is empty for an index outside
  // the list and for simulated and network cameras.
  std::lock_guard lock(mutex_);
  return index >= 0 && index < static_cast<int>(cameras_.size()) ? cameras_[index].device
                                                                 : std::string();
}

std::optional<DeviceSettings> CameraProperties::Settings(int index) const {
  // The device is opened and read without mutex_, so slow device access holds up no other camera.
  // A failed open gives nullopt and drops the error text.
  if (const std::string path = DeviceOf(index); !path.empty()) {
    std::string error;
    const auto device = OpenWebcam(path, error);
    std::lock_guard lock(mutex_);
    return device ? ReadWebcamSettings(*device, index, cameras_[index].name, error) : std::nullopt;
  }
  std::lock_guard lock(mutex_);
  const Camera* camera = SimulatedLocked(index);
  if (!camera) return std::nullopt;
  return DeviceSettings{index, camera->name, camera->properties};
}

std::optional<VideoInputs> CameraProperties::Inputs(int index) const {
  if (const std::string path = DeviceOf(index); !path.empty()) {
    std::string error;
    const auto device = OpenWebcam(path, error);
    return device ? ReadWebcamInputs(*device, error) : std::nullopt;
  }
  std::lock_guard lock(mutex_);
  const Camera* camera = SimulatedLocked(index);
  if (!camera) return std::nullopt;
  // A simulated camera reports its current input together with both kInputNames.
  return VideoInputs{camera->input, {std::begin(kInputNames), std::end(kInputNames)}};
}

bool CameraProperties::Set(int index, int id, int value, bool automatic, std::string& error) {
  // For a webcam, the error comes from the open or from SetWebcamProperty, and the id is handed to
  // the driver as an unsigned control id. For a simulated camera, Set(i, kMirror, 5, ...) stores
  // 1.
  if (const std::string path = DeviceOf(index); !path.empty()) {
    const auto device = OpenWebcam(path, error);
    return device && SetWebcamProperty(*device, static_cast<uint32_t>(id), value, automatic, error);
  }
  std::lock_guard lock(mutex_);
  Camera* camera = SimulatedLocked(index);
  if (!camera) {
    error = "camera " + std::to_string(index) + " has no device properties";
    return false;
  }
  for (DeviceProperty& p : camera->properties) {
    if (p.id != id) continue;
    p.value = std::clamp(value, p.min, p.max);
    p.automatic = p.autoCapable && automatic;
    return true;
  }
  error = "camera " + std::to_string(index) + " has no property " + std::to_string(id);
  return false;
}

bool CameraProperties::RestoreDefaults(int index, std::string& error) {
  if (const std::string path = DeviceOf(index); !path.empty()) {
    const auto device = OpenWebcam(path, error);
    return device && RestoreWebcamDefaults(*device, error);
  }
  std::lock_guard lock(mutex_);
  Camera* camera = SimulatedLocked(index);
  if (!camera) {
    error = "camera " + std::to_string(index) + " has no device properties";
    return false;
  }
  // Replaces the whole property vector. The selected input is left as it is.
  camera->properties = DefaultProperties();
  return true;
}

bool CameraProperties::SelectInput(int index, int input, std::string& error) {
  if (const std::string path = DeviceOf(index); !path.empty()) {
    const auto device = OpenWebcam(path, error);
    return device && SelectWebcamInput(*device, input, error);
  }
  std::lock_guard lock(mutex_);
  Camera* camera = SimulatedLocked(index);
  if (!camera || input < 0 || input >= kInputs) {
    error = "camera " + std::to_string(index) + " has no input " + std::to_string(input);
    return false;
  }
  camera->input = input;
  return true;
}

// Any camera that is not simulated gets a default-constructed PictureAdjustments. Mirror is on
// only when its value is exactly 1.
PictureAdjustments CameraProperties::Adjustments(int index) const {
  std::lock_guard lock(mutex_);
  PictureAdjustments adjust;
  const Camera* camera = SimulatedLocked(index);
  if (!camera) return adjust;
  for (const DeviceProperty& p : camera->properties) {
    switch (p.id) {
      case kBrightness:
        adjust.brightness = p.value;
        adjust.autoBrightness = p.automatic;
        break;
      case kContrast:
        adjust.contrast = p.value;
        break;
      case kSaturation:
        adjust.saturation = p.value;
        break;
      case kMirror:
        adjust.mirror = p.value == 1;
        break;
      default:
        break;
    }
  }
  return adjust;
}

// Cameras that are not simulated always report input 0.
int CameraProperties::Input(int index) const {
  std::lock_guard lock(mutex_);
  const Camera* camera = SimulatedLocked(index);
  return camera ? camera->input : 0;
}

}  // namespace orvane
