#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/camera_list.h"
#include "media/picture_adjustments.h"
#include "servicelink/device_settings_text.h"

namespace orvane {

// The device properties and video inputs of the webcams. A simulated webcam has brightness (with
// an automatic mode), contrast, saturation and a mirror switch, and two inputs that show different
// scenes; a real webcam has the controls and inputs its driver offers (webcam_controls.h). Changes
// apply to the picture at once; values stored in [Camera|name] and [Crossbar|name] are applied by
// LoadStored. Network cameras have no properties and no inputs. Safe to call from any thread.
class CameraProperties {
 public:
  enum PropertyId { kBrightness = 0, kContrast = 1, kSaturation = 2, kMirror = 3 };
  static constexpr int kInputs = 2;

  explicit CameraProperties(const CameraList& cameras);

  // A network camera added to the end of the list (it has no properties).
  void AddNetworkCamera(const std::string& name);

  // Applies the values stored in the settings file; malformed values are logged in `problems`
  // and skipped, values out of range are clamped.
  void LoadStored(std::vector<std::string>& problems);

  // Nothing for a network camera or an index that is not a camera.
  std::optional<DeviceSettings> Settings(int index) const;
  std::optional<VideoInputs> Inputs(int index) const;
  // Sets one property (clamped to its range); false with a reason when the camera or the property
  // does not exist.
  bool Set(int index, int id, int value, bool automatic, std::string& error);
  bool RestoreDefaults(int index, std::string& error);
  bool SelectInput(int index, int input, std::string& error);

  PictureAdjustments Adjustments(int index) const;
  int Input(int index) const;

 private:
  struct Camera {
    std::string name;
    bool simulated = false;
    std::string device;  // a real webcam: answered by the device itself
    std::vector<DeviceProperty> properties;
    int input = 0;
  };

  static std::vector<DeviceProperty> DefaultProperties();
  std::string DeviceOf(int index) const;
  void LoadStoredWebcam(int index, std::vector<std::string>& problems);
  const Camera* SimulatedLocked(int index) const;
  Camera* SimulatedLocked(int index);

  mutable std::mutex mutex_;
  std::vector<Camera> cameras_;
};

}  // namespace orvane
