#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Creates `path` with mode 0700 when missing. When `mustBePrivate`, an existing entry must be a
// real folder (not a link) owned by this user and closed to others: a folder in /tmp could
// otherwise be planted by another user to read our sockets or hold our locks.
bool EnsurePrivateFolder(const std::string& path, bool mustBePrivate, std::string* error) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    SetError(error, "cannot create " + path + ": " + ErrnoText(errno));
    return false;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    SetError(error, "cannot examine " + path + ": " + ErrnoText(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetError(error, path + " is not a folder");
    return false;
  }
  if (mustBePrivate && (st.st_uid != getuid() || (st.st_mode & 077) != 0)) {
    SetError(error, path + " is not a private folder of this user");
    return false;
  }
  return true;
}

}  // namespace

std::string ErrnoText(int err) {
  return std::strerror(err);
}

std::string RuntimeFolder(std::string* error) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) {
    std::string path = xdg;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The session manager owns this folder; only make sure it exists.
    if (!EnsurePrivateFolder(path, false, error)) return {};
    return path;
  }
  std::string path = "/tmp/orvane-" + std::to_string(getuid());
  if (!EnsurePrivateFolder(path, true, error)) return {};
  return path;
}

std::string SystemRuntimeFolder() {
  const char* set = std::getenv("ORVANE_SYSTEM_RUNTIME_DIR");
  std::string path = set && *set ? set : "/run/orvane";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool SystemServiceActive() {
  struct stat st {};
  return lstat(SystemRuntimeFolder().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RuntimeSubFolder(const std::string& name, std::string* error) {
  std::string base = RuntimeFolder(error);
  if (base.empty()) return {};
  std::string path = base + "/" + name;
  if (!EnsurePrivateFolder(path, true, error)) return {};
  return path;
}

}  // namespace orvane
