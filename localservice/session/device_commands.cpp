/*
 * Serves the panel's camera device commands against CameraProperties. The two queries are answered
 * with "PN" or "PB" followed by their data, the three setting commands take whole integers
 * separated by '|', and the driver dialog request is only logged. A refused setting is logged and
 * still answered with empty text. A command with none of these prefixes gives nothing, so the
 * caller can try others.
 */
#include "session/device_commands.h"

#include <string_view>
#include <vector>

#include "capture/camera_properties.h"
#include "service_event_log.h"
#include "servicelink/device_settings_text.h"

namespace orvane {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The argument split at '|' into exactly `count` integers, or nothing.
std::optional<std::vector<int>> Integers(std::string_view text, size_t count) {
  std::vector<int> values;
  while (true) {
    const size_t bar = text.find('|');
    const auto value = ParseWholeInt(text.substr(0, bar));
    // Checking the count before each push refuses extra fields. With count 4, "1|2|3|4" gives four
    // values, "1|2|3|4|5" fails at the fifth, and "1|2" fails after the loop.
    if (!value || values.size() == count) return std::nullopt;
    values.push_back(*value);
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

CommandReply Text(std::string text) {
  return {kReplyText, std::move(text)};
}

std::string Printable(std::string_view command) {
  std::string out(command.substr(0, 80));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '.';
  }
  return out;
}

}  // namespace

std::optional<CommandReply> HandleDeviceCommand(CameraProperties& properties,
                                                const std::string& command, ServiceEventLog& log) {
  const std::string_view cmd(command);
  std::string error;
  if (StartsWith(cmd, cmd::kDeviceSettings)) {
    const auto index = ParseWholeInt(cmd.substr(cmd::kDeviceSettings.size()));
    // A malformed index and an index the properties have no settings for give the same bare "PN".
    const auto settings = index ? properties.Settings(*index) : std::nullopt;
    return Text(settings ? "PN " + BuildDeviceSettings(*settings) : "PN");
  }
  if (StartsWith(cmd, cmd::kVideoInputs)) {
    const auto index = ParseWholeInt(cmd.substr(cmd::kVideoInputs.size()));
    const auto inputs = index ? properties.Inputs(*index) : std::nullopt;
    return Text(inputs ? "PB " + BuildVideoInputs(*inputs) : "PB");
  }
  if (StartsWith(cmd, cmd::kSetDeviceProperty)) {
    const auto v = Integers(cmd.substr(cmd::kSetDeviceProperty.size()), 4);
    if (!v) {
      error = "the command is malformed";
    } else {
      // The fourth value is compared with 1, so only 1 means true; 0, 2 or -1 all mean false.
      properties.Set((*v)[0], (*v)[1], (*v)[2], (*v)[3] == 1, error);
    }
  } else if (StartsWith(cmd, cmd::kRestoreDeviceDefaults)) {
    const auto index = ParseWholeInt(cmd.substr(cmd::kRestoreDeviceDefaults.size()));
    if (!index) {
      error = "the command is malformed";
    } else {
      properties.RestoreDefaults(*index, error);
    }
  } else if (StartsWith(cmd, cmd::kSelectVideoInput)) {
    const auto v = Integers(cmd.substr(cmd::kSelectVideoInput.size()), 2);
    if (!v) {
      error = "the command is malformed";
    } else {
      properties.SelectInput((*v)[0], (*v)[1], error);
    }
  } else if (StartsWith(cmd, cmd::kDriverDialog)) {
    log.Write("Driver dialog asked for (" + Printable(cmd.substr(cmd::kDriverDialog.size())) +
              "): the cameras here have none");
  } else {
    return std::nullopt;
  }
  if (!error.empty()) log.Write("Device command " + Printable(cmd) + " refused: " + error);
  // Every known device command gets this empty reply, whether it succeeded, was refused or was
  // only logged.
  return Text({});
}

}  // namespace orvane
