#pragma once

#include <string_view>

namespace orvane {

// What the first command-line argument asks for. Only the first argument counts; case is ignored.
enum class StartSwitch {
  kNone,            // normal start
  kOsRun,           // normal start, marked as started by the system at logon
  kStopProc,        // close every running control panel, then end
  kRegAutostart,    // write the autostart entry, then end
  kUnregAutostart,  // remove the autostart entry, then end
};

StartSwitch ParseStartSwitch(int argc, const char* const* argv);
StartSwitch ParseStartSwitch(std::string_view firstArgument);

// True for the switches that do one job and end the process without any window.
bool IsOneShotSwitch(StartSwitch s);

}  // namespace orvane
