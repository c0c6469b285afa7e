/*
 * Maps the first command-line argument to a start switch by a whole-string, case-insensitive match
 * against a fixed table, and tells which switches end the program after one job.
 */
#include "app/command_line.h"

#include <array>
#include <utility>

namespace orvane {

namespace {

// Folds ASCII letters only; every other byte must match exactly, so "/osrun" matches "/OSRUN" and
// a shorter or longer text never does.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

constexpr std::array<std::pair<std::string_view, StartSwitch>, 4> kSwitches = {{
    {"/STOPPROC", StartSwitch::kStopProc},
    {"/REGAUTOSTART", StartSwitch::kRegAutostart},
    {"/UNREGAUTOSTART", StartSwitch::kUnregAutostart},
    {"/OSRUN", StartSwitch::kOsRun},
}};

}  // namespace

StartSwitch ParseStartSwitch(std::string_view firstArgument) {
  for (const auto& [text, value] : kSwitches) {
    if (EqualsIgnoringCase(firstArgument, text)) return value;
  }
  return StartSwitch::kNone;
}

StartSwitch ParseStartSwitch(int argc, const char* const* argv) {
  // No second argument or a null argv gives kNone; later arguments are never looked at.
  if (argc < 2 || !argv || !argv[1]) return StartSwitch::kNone;
  return ParseStartSwitch(argv[1]);
}

// kNone and kOsRun both lead to a normal start, so they are not one-shot.
bool IsOneShotSwitch(StartSwitch s) {
  return s == StartSwitch::kStopProc || s == StartSwitch::kRegAutostart ||
         s == StartSwitch::kUnregAutostart;
}

}  // namespace orvane
