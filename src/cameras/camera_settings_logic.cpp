/*
 * Keeps the camera settings window's rows and inputs in step with the service and the settings
 * file. Load and LoadInputs fill the state from service replies, and ChangeRow, ChooseInput and
 * RestoreDefaults queue commands as the user acts. Save writes the current values to the file and
 * makes them the saved ones. Close sends back the saved value of anything that differs. Rows are
 * matched by property id.
 */
#include "cameras/camera_settings_logic.h"

#include <algorithm>

#include "base/settings_catalogue.h"
#include "servicelink/command_catalogue.h"

namespace orvane {

bool CameraSettingsLogic::Load(std::string_view text, int slot, std::vector<size_t>* added) {
  const auto settings = ParseDeviceSettings(text);
  if (!settings) return false;
  camera_ = settings->camera;
  name_ = settings->name;
  slot_ = slot;
  for (const DeviceProperty& property : settings->properties) {
    // Matching by id keeps an existing row's saved pair. A reload after RestoreDefaults then
    // changes only the current values, so Close can still put the old ones back.
    auto row = std::find_if(rows_.begin(), rows_.end(),
                            [&](const Row& r) { return r.property.id == property.id; });
    if (row != rows_.end()) {
      row->property.value = property.value;
      row->property.automatic = property.automatic;
      continue;
    }
    rows_.push_back({property, property.value, property.automatic});
    if (added) added->push_back(rows_.size() - 1);
  }
  return true;
}

bool CameraSettingsLogic::LoadInputs(std::string_view text) {
  const auto inputs = ParseVideoInputs(text);
  if (!inputs || inputs->names.empty()) return false;
  inputs_.insert(inputs_.end(), inputs->names.begin(), inputs->names.end());
  // The service's selection is clamped into 0..size-1. The size is at least 1 here, so clamp's
  // bounds are in order.
  input_ = std::clamp(inputs->selected, 0, static_cast<int>(inputs_.size()) - 1);
  savedInput_ = input_;
  return true;
}

std::string CameraSettingsLogic::Caption() const {
  return "[" + std::to_string(slot_) + "]  " + name_;
}

void CameraSettingsLogic::ChangeRow(size_t row, int value, bool automatic) {
  if (row >= rows_.size()) return;
  DeviceProperty& p = rows_[row].property;
  p.value = value;
  p.automatic = automatic;
  host_.QueueCommand(SetDeviceProperty(camera_, p.id, value, automatic));
  modified_ = true;
}

void CameraSettingsLogic::ChooseInput(int input) {
  if (input < 0 || input >= static_cast<int>(inputs_.size())) return;
  input_ = input;
  host_.QueueCommand(SelectVideoInput(camera_, input));
  modified_ = true;
}

void CameraSettingsLogic::RestoreDefaults() {
  host_.QueueCommand(RestoreDeviceDefaults(camera_));
  // Requesting the settings right after the restore brings the defaults back through Load.
  host_.QueueCommand(DeviceSettingsRequest(camera_));
  modified_ = true;
}

void CameraSettingsLogic::OpenDriverDialog(uint64_t window) {
  host_.QueueCommand(orvane::OpenDriverDialog(camera_, window));
}

std::string CameraSettingsLogic::Save() {
  std::string error;
  for (Row& row : rows_) {
    // Each row is written under the camera's section, keyed by its property id. A failing write
    // stops the loop, and that row and all later ones keep their old saved values.
    error = host_.WriteSetting(cfg::CameraSection(name_), std::to_string(row.property.id),
                               StoredPropertyValue(row.property.value, row.property.automatic));
    if (!error.empty()) break;
    row.savedValue = row.property.value;
    row.savedAutomatic = row.property.automatic;
  }
  if (input_ != savedInput_ && input_ >= 0) {
    host_.WriteSetting(cfg::CrossbarSection(name_), std::string(cfg::kCrossbarInput),
                       std::to_string(input_));
    savedInput_ = input_;
  }
  return error;
}

void CameraSettingsLogic::Close() {
  for (Row& row : rows_) {
    // Only rows whose current pair differs from the saved one are sent back to the service.
    if (row.property.value == row.savedValue && row.property.automatic == row.savedAutomatic) {
      continue;
    }
    host_.QueueCommand(
        SetDeviceProperty(camera_, row.property.id, row.savedValue, row.savedAutomatic));
    row.property.value = row.savedValue;
    row.property.automatic = row.savedAutomatic;
  }
  if (savedInput_ != -1 && input_ != savedInput_) {
    host_.QueueCommand(SelectVideoInput(camera_, savedInput_));
    input_ = savedInput_;
  }
}

}  // namespace orvane
