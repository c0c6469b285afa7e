/*
 * Reads and writes the '|'- and ';'-separated texts of a device's picture properties and video
 * inputs, and the one-string stored form of a single property. SplitText cuts the texts into views
 * and ParseWholeInt checks each numeric field. A parser returns nothing on a bad header but skips
 * a bad entry. The views SplitText returns point into the caller's text.
 */
#include "servicelink/device_settings_text.h"

#include <charconv>

namespace orvane {

namespace {

std::optional<DeviceProperty> ParseProperty(std::string_view entry) {
  // Each field is ended by '|'; text after the last '|' is not a whole field and reads as empty.
  std::vector<std::string_view> fields = SplitText(entry, '|');
  // SplitText always returns at least one piece, so pop_back is defined. The resize pads missing
  // fields with empty views; an empty numeric field fails ParseWholeInt and drops the entry. For
  // "3|Gain|0|255|1|128|0" the last "0" is cut, so automatic reads false. Pieces beyond the
  // seventh are ignored.
  fields.pop_back();
  fields.resize(7);
  DeviceProperty property;
  const auto id = ParseWholeInt(fields[0]);
  const auto min = ParseWholeInt(fields[2]);
  const auto max = ParseWholeInt(fields[3]);
  const auto value = ParseWholeInt(fields[5]);
  if (!id || !min || !max || !value) return std::nullopt;
  property.id = *id;
  property.name = std::string(fields[1]);
  property.min = *min;
  property.max = *max;
  property.autoCapable = fields[4] == "1";
  property.value = *value;
  property.automatic = fields[6] == "1";
  return property;
}

}  // namespace

std::vector<std::string_view> SplitText(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    // Empty text yields one empty piece, and "a;;b" yields "a", "", "b".
    const size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

std::optional<int> ParseWholeInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts no '+' and no leading blank, and a value outside int reports an error; both
  // give nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<DeviceSettings> ParseDeviceSettings(std::string_view text) {
  const size_t bar = text.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  const auto camera = ParseWholeInt(text.substr(0, bar));
  if (!camera) return std::nullopt;
  text.remove_prefix(bar + 1);
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos || nul == 0) return std::nullopt;
  DeviceSettings settings;
  settings.camera = *camera;
  settings.name = std::string(text.substr(0, nul));
  text.remove_prefix(nul + 1);
  if (text.empty()) return settings;
  // A trailing ';' or an empty entry does no harm: its id field is empty, so the entry is skipped.
  for (const std::string_view entry : SplitText(text, ';')) {
    if (auto property = ParseProperty(entry)) settings.properties.push_back(std::move(*property));
  }
  return settings;
}

std::string BuildDeviceSettings(const DeviceSettings& settings) {
  // No separator is escaped, so a name holding '|', ';' or a NUL does not read back the same
  // through ParseDeviceSettings.
  std::string text = std::to_string(settings.camera) + "|" + settings.name;
  text.push_back('\0');
  for (size_t i = 0; i < settings.properties.size(); ++i) {
    const DeviceProperty& p = settings.properties[i];
    if (i > 0) text += ';';
    text += std::to_string(p.id) + "|" + p.name + "|" + std::to_string(p.min) + "|" +
            std::to_string(p.max) + "|" + (p.autoCapable ? "1" : "0") + "|" +
            std::to_string(p.value) + "|" + (p.automatic ? "1" : "0") + "|";
  }
  return text;
}

std::optional<VideoInputs> ParseVideoInputs(std::string_view text) {
  const size_t bar = text.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  const auto selected = ParseWholeInt(text.substr(0, bar));
  if (!selected) return std::nullopt;
  VideoInputs inputs;
  inputs.selected = *selected;
  text.remove_prefix(bar + 1);
  if (text.empty()) return inputs;
  for (const std::string_view name : SplitText(text, ';')) {
    // Empty names are dropped, so "0|A;;B" lists two inputs and a following index shifts.
    if (!name.empty()) inputs.names.emplace_back(name);
  }
  return inputs;
}

std::string BuildVideoInputs(const VideoInputs& inputs) {
  std::string text = std::to_string(inputs.selected) + "|";
  for (size_t i = 0; i < inputs.names.size(); ++i) {
    if (i > 0) text += ';';
    text += inputs.names[i];
  }
  return text;
}

std::string StoredPropertyValue(int value, bool automatic) {
  return (automatic ? "1" : "0") + std::to_string(value);
}

std::optional<StoredProperty> ParseStoredPropertyValue(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const auto value = ParseWholeInt(text.substr(1));
  if (!value) return std::nullopt;
  // Any first character other than '1' reads as not automatic.
  return StoredProperty{*value, text[0] == '1'};
}

}  // namespace orvane
