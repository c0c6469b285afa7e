#pragma once

#include <string>

namespace orvane {

// The entry that starts the panel when the user logs in: an XDG autostart file
// $XDG_CONFIG_HOME/autostart/orvane.desktop (else ~/.config/autostart/orvane.desktop) whose Exec is
// the quoted executable path followed by " /OSRUN".

// The path of the autostart file; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string AutostartFilePath();

// The command the entry runs: the quoted executable path + " /OSRUN" (a '"', '`', '$' or '\'
// inside the path takes a backslash).
std::string AutostartCommand(const std::string& executable);

// Writes (or rewrites) the entry for `executable`. Returns the error text, empty on success.
std::string WriteAutostart(const std::string& executable);

// Removes the entry when there is one; true when an entry was removed.
bool RemoveAutostart();

// The command of the current entry (Exec with the file format's escapes undone); empty when there
// is no entry or it has no Exec line.
std::string ReadAutostart();

// What the entry says, telling an entry that cannot be read from one that is not there.
struct AutostartEntry {
  enum State { kAbsent, kPresent, kUnreadable };
  State state = kAbsent;
  std::string command;  // kPresent: as ReadAutostart returns it
  std::string error;    // kUnreadable: why
};
// kUnreadable when there is no configuration folder (HOME unset), or the entry's path exists but
// is not a file that can be opened and read, or the file is larger than an entry can be.
AutostartEntry ReadAutostartEntry();

}  // namespace orvane
