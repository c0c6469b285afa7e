#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "servicelink/device_settings_text.h"

namespace orvane {

// What the camera settings window needs from its surroundings; tests record the calls.
class ICameraSettingsHost {
 public:
  virtual ~ICameraSettingsHost() = default;
  virtual void QueueCommand(const std::string& command) = 0;
  // Writes one key of the settings file; returns an error text, empty on success.
  virtual std::string WriteSetting(const std::string& section, const std::string& key,
                                   const std::string& value) = 0;
};

// The decisions of the camera settings window: the property rows built from the service's
// device settings text, the video inputs, what goes to the service on each change, what Save
// stores and what closing without Save puts back.
class CameraSettingsLogic {
 public:
  struct Row {
    DeviceProperty property;  // value and automatic are the current ones
    int savedValue = 0;
    bool savedAutomatic = false;
    // A row with the range 0..1 is a check box, any other a track bar.
    bool IsSwitch() const { return property.min == 0 && property.max == 1; }
  };

  explicit CameraSettingsLogic(ICameraSettingsHost& host) : host_(host) {}

  // Loads a device settings text: new rows are added with the text's values as their saved ones;
  // rows that exist take the new values and keep their saved ones. False (nothing changed) when
  // the text has no camera index or name. Returns the indexes of the rows added.
  bool Load(std::string_view text, int slot, std::vector<size_t>* added = nullptr);
  // Loads the inputs; true when at least one input came, which is then selected and saved.
  bool LoadInputs(std::string_view text);

  // A row changed by the user: sends the new value at once.
  void ChangeRow(size_t row, int value, bool automatic);
  void ChooseInput(int input);
  // Default: the service restores the device's defaults and sends the settings again.
  void RestoreDefaults();
  // Whether the device has a settings dialog of its own that the service can open. None of the
  // devices the service drives (video devices, network and simulated cameras) has one, and the
  // service only logs the request, so the window does not offer it.
  static constexpr bool OffersDriverDialog() { return false; }
  void OpenDriverDialog(uint64_t window);
  // Stores every row and a changed input; the values become the saved ones. Returns the first
  // error of a row write (the other rows are then not written; the input still is).
  std::string Save();
  // Puts back what was not saved; call once when the window closes.
  void Close();

  const std::vector<Row>& Rows() const { return rows_; }
  int Camera() const { return camera_; }
  const std::string& Name() const { return name_; }
  std::string Caption() const;  // "[slot]  name"
  const std::vector<std::string>& Inputs() const { return inputs_; }
  int Input() const { return input_; }
  int SavedInput() const { return savedInput_; }
  bool Modified() const { return modified_; }

 private:
  ICameraSettingsHost& host_;
  int camera_ = -1;
  int slot_ = 0;
  std::string name_;
  std::vector<Row> rows_;
  std::vector<std::string> inputs_;
  int input_ = -1;
  int savedInput_ = -1;
  bool modified_ = false;
};

}  // namespace orvane
