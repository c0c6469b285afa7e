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

// errno as text, for error reports.
std::string ErrnoText(int err);

}  // namespace orvane
