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

}  // namespace orvane
