#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One picture property of a capture device as the service reports it in its "PN" reply.
struct DeviceProperty {
  int id = 0;
  std::string name;
  int min = 0;
  int max = 0;
  bool autoCapable = false;
  int value = 0;
  bool automatic = false;

  bool operator==(const DeviceProperty&) const = default;
};

// The device settings text: camera index, "|", camera name, a NUL, then the property entries
// separated by ';', each of seven fields ended by '|'.
struct DeviceSettings {
  int camera = 0;
  std::string name;
  std::vector<DeviceProperty> properties;
};

// Reads a device settings text. Nothing when the camera index is not an integer, the NUL after the
// name is missing or the name is empty; an entry with a field that should be an integer and is not
// is skipped. A missing '|' after the last field reads that field as empty (auto flag off).
std::optional<DeviceSettings> ParseDeviceSettings(std::string_view text);
std::string BuildDeviceSettings(const DeviceSettings& settings);

// The video inputs of a device: the selected index, "|", the input names separated by ';'.
struct VideoInputs {
  int selected = 0;
  std::vector<std::string> names;
};
// Nothing when the index is not an integer; empty names are dropped.
std::optional<VideoInputs> ParseVideoInputs(std::string_view text);
std::string BuildVideoInputs(const VideoInputs& inputs);

// The stored form of a property in [Camera|name]: the auto flag ("1"/"0") followed by the value
// ("0128", "1-5"). Nothing when the value is not an integer.
std::string StoredPropertyValue(int value, bool automatic);
struct StoredProperty {
  int value = 0;
  bool automatic = false;
};
std::optional<StoredProperty> ParseStoredPropertyValue(std::string_view text);

// The pieces between the separators; the text after the last one is the last piece.
std::vector<std::string_view> SplitText(std::string_view text, char separator);

// A decimal integer that is the whole text (an optional '-' and digits, within int).
std::optional<int> ParseWholeInt(std::string_view text);

}  // namespace orvane
