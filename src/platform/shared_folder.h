#pragma once

#include <sys/types.h>

#include <string>

namespace orvane {

// The process's file-creation mask, read without changing it: setting a mask just to read it back
// would race with other threads creating files.
mode_t FileCreationMask();

// A folder that several accounts share through its group has the set-group-ID bit and grants the
// group write access, so the files made in it take the folder's group. When `folder` is such a
// folder, the process keeps the group's write permission on every file it creates from now on, so
// the other members can replace and append to them. Returns whether it is such a folder.
bool KeepGroupWriteForSharedFolder(const std::string& folder);

// The group of the folder that KeepGroupWriteForSharedFolder last found shared, or -1 when none
// was (the folders a program makes for the members take it).
gid_t SharedFolderGroup();

// Recordings and gallery pictures are for the service's user and the members of the shared
// folder's group, never for other users: files 0640, made new (never an existing file, never
// through a link put at their name).
inline constexpr mode_t kRecordFileMode = 0640;

// Makes a folder of recordings or gallery pictures (and the folders above it) when missing: 0750,
// or 2770 with the shared folder's group while a shared folder was found, so that each member's
// service can add to it and what it makes there keeps the group. An existing folder is left as it
// is. False with `error` when `folder` is no folder afterwards.
bool MakeRecordFolder(const std::string& folder, std::string& error);

}  // namespace orvane
