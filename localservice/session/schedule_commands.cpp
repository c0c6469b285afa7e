/*
 * ScheduleCommands answers the panel's schedule commands against the [SchedulerItems] settings
 * section and the ScheduleRunner. Handle answers "PH1" with the running keys and "PH0" with an
 * empty text, and passes the body of a "PI" command to ChangeItem. ChangeItem parses
 * "key=<operation><rest>", checks it against the stored items and writes or deletes settings. Each
 * stored value is one state digit followed by the camera digits. A returned error is logged, and
 * only a success makes the runner evaluate the schedule again.
 */
#include "session/schedule_commands.h"

#include <optional>

#include "base/schedule_items.h"
#include "base/settings.h"
#include "schedule/schedule_runner.h"
#include "service_event_log.h"

namespace orvane {

namespace {

// The value of an item line, nothing when the key is not in the section.
std::optional<std::string> StoredValue(std::string_view key) {
  // If the key appears more than once, the last line wins.
  std::optional<std::string> value;
  for (const auto& [k, v] : ReadSection(cfg::kSchedulerItems)) {
    if (k == key) value = v;
  }
  return value;
}

// Keeps at most 60 characters and turns control characters into '.', so a command cannot break the
// log line.
std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 60));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '.';
  }
  return out;
}

// An empty result means the key and cameras are valid.
std::string CheckNewItem(std::string_view key, std::string_view cameras) {
  std::string error;
  if (!ParseScheduleKey(key, &error)) return "the key is not valid: " + error;
  if (!ValidScheduleCameras(cameras)) return "the cameras are not distinct slot digits 1..4";
  return {};
}

}  // namespace

ScheduleCommands::ScheduleCommands(ScheduleRunner& runner, ServiceEventLog& log)
    : runner_(runner), log_(log) {}

std::optional<std::string> ScheduleCommands::Handle(std::string_view command) {
  if (command == "PH1") return "PH " + runner_.RunningKeysText();
  if (command == "PH0") return std::string();
  // Any other command gets nothing here and stays unanswered by this handler.
  if (command.substr(0, 2) != "PI") return std::nullopt;
  const std::string error = ChangeItem(command.substr(2));
  if (!error.empty()) {
    log_.Write("Schedule command refused: " + Printable(command) + " (" + error + ")");
  } else {
    runner_.Evaluate();
  }
  // Success and refusal both get the same empty reply; a refusal shows only in the log.
  return std::string();
}

std::string ScheduleCommands::ChangeItem(std::string_view body) {
  const size_t equals = body.find('=');
  // Both "abc" (no '=') and "k=" (nothing after it) give "no operation". This check also keeps
  // equals + 2 within the body for the substr below.
  if (equals == std::string_view::npos || equals + 1 >= body.size()) return "no operation";
  const std::string_view key = body.substr(0, equals);
  const char operation = body[equals + 1];
  const std::string_view rest = body.substr(equals + 2);
  const std::optional<std::string> stored = StoredValue(key);
  std::string error;

  switch (operation) {
    case '1': {  // add, or switch on
      if (!(error = CheckNewItem(key, rest)).empty()) return error;
      // The limit counts only new keys, so an existing item can still be switched on when the
      // section is full.
      if (!stored && ReadSection(cfg::kSchedulerItems).size() >= kMaxScheduleItems) {
        return "there are " + std::to_string(kMaxScheduleItems) + " items already";
      }
      // For the body "K=124", the operation is '1', rest is "24" and the stored value is "124".
      if (!(error = WriteSetting(cfg::kSchedulerItems, key, "1" + std::string(rest))).empty()) {
        return error;
      }
      log_.Write("Schedule item " + std::string(key) + (stored ? " switched on" : " added"));
      return {};
    }
    case '0': {  // switch off, keeping the cameras
      if (!stored) return "no such item";
      // Only the leading state digit is replaced: "124" becomes "024".
      const std::string cameras = stored->empty() ? std::string() : stored->substr(1);
      if (!(error = WriteSetting(cfg::kSchedulerItems, key, "0" + cameras)).empty()) return error;
      log_.Write("Schedule item " + std::string(key) + " switched off");
      return {};
    }
    case '2':    // replace, switched on
    case '4': {  // replace, switched off
      // The rest reads "oldkey|cameras".
      const size_t bar = rest.find('|');
      if (bar == std::string_view::npos) return "no old key";
      const std::string_view oldKey = rest.substr(0, bar);
      const std::string_view cameras = rest.substr(bar + 1);
      if (!(error = CheckNewItem(key, cameras)).empty()) return error;
      if (!StoredValue(oldKey)) return "the old item does not exist";
      // Renaming onto another existing key is refused. Replacing an item under its own key
      // overwrites it in place.
      if (key != oldKey && stored) return "an item with the new key exists";
      const std::string value = (operation == '2' ? "1" : "0") + std::string(cameras);
      // The new item is written before the old one is deleted, so a failed delete leaves both
      // items rather than neither. That failure is only logged, and the change still counts as
      // done.
      if (!(error = WriteSetting(cfg::kSchedulerItems, key, value)).empty()) return error;
      if (key != oldKey) {
        const std::string deleteError = DeleteSetting(cfg::kSchedulerItems, oldKey);
        if (!deleteError.empty()) {
          log_.Write("Schedule item " + std::string(oldKey) + " not removed: " + deleteError);
        }
      }
      log_.Write("Schedule item " + std::string(oldKey) + " replaced by " + std::string(key));
      return {};
    }
    case '3':  // delete
      // A delete takes nothing after the '3'.
      if (!rest.empty()) return "text after the operation";
      if (!stored) return "no such item";
      if (!(error = DeleteSetting(cfg::kSchedulerItems, key)).empty()) return error;
      log_.Write("Schedule item " + std::string(key) + " deleted");
      return {};
    default:
      return "unknown operation";
  }
}

}  // namespace orvane
