/*
 * Finds the user's XDG base folders from the environment, falling back to places under HOME. It
 * also makes a subfolder of one of them that is this user's alone.
 */
#include "platform/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/private_file.h"
#include "platform/runtime_folder.h"

namespace orvane {

namespace {

std::string XdgHome(const char* variable, const char* underHome) {
  // The rules ignore a relative path.
  if (const char* value = std::getenv(variable); value && *value == '/') {
    std::string path = value;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return {};
  std::string path = home;
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path + "/" + underHome;
}

}  // namespace

std::string UserStateHome() {
  return XdgHome("XDG_STATE_HOME", ".local/state");
}
std::string UserDataHome() {
  return XdgHome("XDG_DATA_HOME", ".local/share");
}
std::string UserConfigHome() {
  return XdgHome("XDG_CONFIG_HOME", ".config");
}
std::string UserCacheHome() {
  return XdgHome("XDG_CACHE_HOME", ".cache");
}

std::string UserSubFolder(const std::string& base, const std::string& name, std::string& error) {
  if (base.empty()) {
    error = "no folder of this user (neither the XDG variable nor HOME is set)";
    // An empty base means XdgHome found neither the variable nor HOME.
    return {};
  }
  const std::string path = base + "/" + name;
  if (!MakeFolders(path, 0700, static_cast<gid_t>(-1), error)) return {};
  struct stat st {};
  // lstat, not stat, so a link at this name fails the folder check below instead of being
  // followed.
  if (lstat(path.c_str(), &st) != 0) {
    error = path + ": " + ErrnoText(errno);
    return {};
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    error = path + " is not a folder of this user";
    return {};
  }
  // Made open by hand or by an older version: closed to others now.
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), st.st_mode & 07700) != 0) {
    // Mask 07700 keeps the owner and special bits, e.g. 0755 becomes 0700.
    error = path + ": " + ErrnoText(errno);
    return {};
  }
  // The trailing '/' lets callers append a file name directly.
  return path + "/";
}

}  // namespace orvane
