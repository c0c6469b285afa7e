/*
 * Reads the process's file-creation mask without changing it, and lets a folder shared through its
 * group switch the process to group-writable, group-shared files. KeepGroupWriteForSharedFolder
 * must run before MakeRecordFolder, since the latter takes the group it stored, and -1 otherwise.
 */
#include "platform/shared_folder.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "platform/private_file.h"

namespace orvane {

mode_t FileCreationMask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      // The value is octal after the tag, e.g. "Umask:\t0027" gives 027, since strtoul skips the
      // tab.
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
  }
  // Used when /proc cannot be read or has no Umask line.
  return 022;
}

namespace {

std::atomic<gid_t> sharedGroup{static_cast<gid_t>(-1)};

}  // namespace

bool KeepGroupWriteForSharedFolder(const std::string& folder) {
  // Reset first, so a folder that fails the checks leaves no group from an earlier call.
  sharedGroup = static_cast<gid_t>(-1);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & (S_ISGID | S_IWGRP)) != (S_ISGID | S_IWGRP)) return false;
  umask(FileCreationMask() & ~S_IWGRP);
  SharePrivateFilesWithGroup(true);
  sharedGroup = st.st_gid;
  return true;
}

gid_t SharedFolderGroup() {
  return sharedGroup;
}

bool MakeRecordFolder(const std::string& folder, std::string& error) {
  return MakeFolders(folder, NewFolderMode(0750), SharedFolderGroup(), error);
}

}  // namespace orvane
