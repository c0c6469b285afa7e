#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace orvane {
namespace {

std::atomic<bool> shareWithGroup{false};

}  // namespace

void SharePrivateFilesWithGroup(bool share) {
  shareWithGroup = share;
}

mode_t NewFileMode(mode_t mode) {
  return shareWithGroup ? mode | ((mode & 0600) >> 3) : mode;
}

int OpenOrCreate(const std::string& path, int flags, mode_t mode) {
  mode = NewFileMode(mode);
  for (;;) {
    int fd = open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      fchmod(fd, mode);  // the umask may have narrowed it
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = open(path.c_str(), flags | O_CLOEXEC);
    // Removed between the two calls (a log moved aside): create it after all.
    if (fd >= 0 || errno != ENOENT) return fd;
  }
}

bool AppendToFile(const std::string& path, std::string_view data, mode_t mode) {
  const int fd = OpenOrCreate(path, O_WRONLY | O_APPEND, mode);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) data.remove_prefix(static_cast<size_t>(n));
  }
  return close(fd) == 0 && ok;
}

mode_t FileModeOr(const std::string& path, mode_t otherwise) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : otherwise;
}

}  // namespace orvane
