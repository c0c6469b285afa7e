#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace orvane {

// Files that may hold secrets or private records (the shared settings with their lock file, the
// event logs) are created readable and writable by their owner only. A file that already exists
// keeps its mode, so an administrator's deliberate choice (say, group-readable) stands.
inline constexpr mode_t kPrivateFileMode = 0600;

// In a data folder shared through its group (see shared_folder.h) the group gets the owner's
// permissions on every new private file too, so the other members can replace the settings and
// append to the logs. Set once at start; off by default.
void SharePrivateFilesWithGroup(bool share);
// The mode a new file made with `mode` gets: `mode`, plus the owner's bits for the group while
// private files are shared with the group.
mode_t NewFileMode(mode_t mode);

// Opens `path` with `flags` (O_RDONLY, O_WRONLY or O_RDWR and modifiers; close-on-exec is added).
// When the file is absent it is created with exactly NewFileMode(`mode`), whatever the
// umask. -1 with errno on
// failure.
int OpenOrCreate(const std::string& path, int flags, mode_t mode = kPrivateFileMode);

// Appends `data` at the end of the file in one write, creating the file with `mode` when it is
// absent. False when it could not be written whole.
bool AppendToFile(const std::string& path, std::string_view data, mode_t mode = kPrivateFileMode);

// The permission bits of the file at `path`, or `otherwise` when there is no such file.
mode_t FileModeOr(const std::string& path, mode_t otherwise);

}  // namespace orvane
