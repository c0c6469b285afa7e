#pragma once

#include <string>

namespace orvane {

// A user's own folders, after the XDG base directory rules: the variable when it holds an absolute
// path, else its usual place in $HOME. Empty when neither is set. No trailing '/'. Read from the
// environment on every call, so tests can point them elsewhere.
std::string UserStateHome();   // $XDG_STATE_HOME, else ~/.local/state
std::string UserDataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::string UserConfigHome();  // $XDG_CONFIG_HOME, else ~/.config
std::string UserCacheHome();   // $XDG_CACHE_HOME, else ~/.cache

// The folder `name` under `base` (one of the above), made with mode 0700 when missing (and `base`
// with the folders above it, as the user's own). It must be a real folder (not a link) of this
// user; one that others may enter is closed to them, as what it holds belongs to this user alone.
// Returns its path ending in '/', or empty with `error` set.
std::string UserSubFolder(const std::string& base, const std::string& name, std::string& error);

}  // namespace orvane
