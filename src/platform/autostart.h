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

}  // namespace orvane
