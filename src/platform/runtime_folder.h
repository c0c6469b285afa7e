#pragma once

#include <string>

namespace orvane {

// The per-user runtime folder that holds lock files and window sockets: $XDG_RUNTIME_DIR when set,
// else /tmp/orvane-<uid>, created with mode 0700. Read from the environment on every call so tests
// can point it elsewhere. Returns the path without a trailing '/', or empty with `error` set when
// the folder is missing and cannot be created, or is not a private folder of this user.
std::string RuntimeFolder(std::string* error = nullptr);

// A sub-folder of the runtime folder (created 0700 when missing); empty with `error` on failure.
std::string RuntimeSubFolder(const std::string& name, std::string* error = nullptr);

// The system-wide runtime folder of a camera service that runs as a system service: the unit's
// RuntimeDirectory (/run/orvane, owned by the service's user and the group of the shared data
// folder), or $ORVANE_SYSTEM_RUNTIME_DIR when set. The service registers its window there, where
// every member of the group finds it; the folder exists while the system service runs or restarts.
// Read from the environment on every call; the path has no trailing '/'.
std::string SystemRuntimeFolder();

// Whether a system service is active on this computer (running, or between two of its runs): its
// runtime folder exists as a real folder.
bool SystemServiceActive();

// errno as text, for error reports.
std::string ErrnoText(int err);

}  // namespace orvane
