#pragma once

#include <sys/types.h>

#include <string>

namespace orvane {

// Recordings and gallery pictures are for the service's user and the members of the data folder's
// group, never for other users: files 0640, made new (never an existing file, never through a link
// put at their name).
inline constexpr mode_t kRecordFileMode = 0640;

// Makes the folder of recordings or gallery pictures (and the folders above it) when missing:
// 0750, or 2770 with the data folder's group while the data folder is shared by its group, so that
// each member's service can add to it and what it makes there keeps the group. An existing folder
// is left as it is. False with `error` when `folder` is no folder afterwards.
bool MakeRecordFolder(const std::string& folder, std::string& error);

}  // namespace orvane
