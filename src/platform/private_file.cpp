#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/runtime_folder.h"

namespace orvane {
namespace {

std::atomic<bool> shareWithGroup{false};

// Tries of OpenOrCreate while the file is removed and made again between its two opens.
constexpr int kOpenAttempts = 100;
// Refusals told to the listener; past this many, no more are (a log is no place for a flood).
constexpr size_t kMaxToldRefusals = 256;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

struct RefusalListener {
  std::mutex mutex;
  std::function<void(const std::string&)> listener;
  std::set<std::string> told;
};

RefusalListener& Listener() {
  static RefusalListener listener;
  return listener;
}

// Sets errno and the error text of a failure; -1, for the caller to return. A refusal of what
// stands at the name is told to the listener.
int Refuse(const std::string& path, int err, const std::string& reason, std::string& error) {
  error = path + ": " + reason;
  if (IsRefusal(err)) ReportRefusal(error);
  errno = err;
  return -1;
}

// A failed open: O_NOFOLLOW reports a link as ELOOP, O_NONBLOCK a FIFO without reader as ENXIO.
int Failed(const std::string& path, int err, std::string& error) {
  const std::string reason = err == ELOOP   ? "is a symbolic link"
                             : err == ENXIO ? "is not a regular file"
                                            : ErrnoText(err);
  return Refuse(path, err, reason, error);
}

// Why the open file may not be written to, or empty when it may.
std::string Unfit(int fd, const std::string& path, FileOwner owner, int& err) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    err = errno;
    return ErrnoText(err);
  }
  err = EPERM;
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  // A second link would let whoever made it read what is written here under a name of theirs.
  if (st.st_nlink != 1) return "has " + std::to_string(st.st_nlink) + " links";
  if (st.st_uid == geteuid()) return {};
  if (owner == FileOwner::kThisUser) return "belongs to another user";
  struct stat folder {};
  if (stat(FolderOf(path).c_str(), &folder) == 0 && folder.st_gid == st.st_gid) return {};
  return "belongs to another user and not to the folder's group";
}

// Gives the file just made its exact mode; a file that cannot have it is removed again.
int SetModeOrRemove(int fd, const std::string& path, mode_t mode, std::string& error) {
  if (fchmod(fd, mode) == 0) return fd;
  const int err = errno;
  RemoveIfSameFile(path, IdentityOf(fd));
  close(fd);
  return Refuse(path, err, "cannot set its mode: " + ErrnoText(err), error);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void SharePrivateFilesWithGroup(bool share) {
  shareWithGroup = share;
}

mode_t NewFileMode(mode_t mode) {
  return shareWithGroup ? mode | ((mode & 0600) >> 3) : mode;
}

mode_t NewFolderMode(mode_t mode) {
  return shareWithGroup ? mode | ((mode & 0700) >> 3) | S_ISGID : mode;
}

int OpenOrCreate(const std::string& path, int flags, mode_t mode, FileOwner owner,
                 std::string& error) {
  mode = NewFileMode(mode);
  flags |= O_CLOEXEC | O_NOFOLLOW;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) return SetModeOrRemove(fd, path, mode, error);
    if (errno != EEXIST) return Failed(path, errno, error);
    fd = OpenExisting(path, flags, owner, error);
    // Removed between the two calls (a log moved aside): create it after all.
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return Refuse(path, EAGAIN, "keeps appearing and disappearing", error);
}

bool IsRefusal(int err) {
  return err == ELOOP || err == ENXIO || err == EPERM;
}

void SetRefusalListener(std::function<void(const std::string&)> listener) {
  std::lock_guard lock(Listener().mutex);
  Listener().listener = std::move(listener);
}

void ReportRefusal(const std::string& text) {
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(Listener().mutex);
    // Remembered before telling: a listener whose own log is refused hears of that only once.
    if (!Listener().listener || Listener().told.size() >= kMaxToldRefusals ||
        !Listener().told.insert(text).second) {
      return;
    }
    listener = Listener().listener;
  }
  listener(text);
}

int OpenExisting(const std::string& path, int flags, FileOwner owner, std::string& error) {
  // O_NONBLOCK: a FIFO put in the file's place fails at once instead of waiting for a peer. It
  // changes nothing for a regular file.
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Failed(path, errno, error);
  int err = 0;
  const std::string unfit = Unfit(fd, path, owner, err);
  if (unfit.empty()) return fd;
  close(fd);
  return Refuse(path, err, unfit, error);
}

int CreateNewFile(const std::string& path, mode_t mode, std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd >= 0) return SetModeOrRemove(fd, path, mode, error);
  if (errno != EEXIST) return Failed(path, errno, error);
  struct stat st {};
  const bool link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  error = path + (link ? ": is a symbolic link" : ": exists already");
  if (link) ReportRefusal(error);
  errno = EEXIST;
  return -1;
}

bool WriteNewFile(const std::string& path, std::string_view content, mode_t mode,
                  std::string& error) {
  const int fd = CreateNewFile(path, mode, error);
  if (fd < 0) return false;
  const FileIdentity made = IdentityOf(fd);
  bool ok = WriteAll(fd, content);
  int err = errno;
  if (close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (ok) return true;
  RemoveIfSameFile(path, made);
  error = path + ": " + ErrnoText(err);
  return false;
}

bool AppendToFile(const std::string& path, std::string_view data, mode_t mode, FileOwner owner,
                  std::string& error) {
  const int fd = OpenOrCreate(path, O_WRONLY | O_APPEND, mode, owner, error);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  if (!ok) error = path + ": " + ErrnoText(errno);
  if (close(fd) != 0 && ok) {
    error = path + ": " + ErrnoText(errno);
    ok = false;
  }
  return ok;
}

bool ReplaceFileContent(const std::string& path, std::string_view content, const FileAccess& access,
                        std::string& error) {
  std::string temp = path + std::string(kTemporarySuffix);
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot make a temporary file beside it: " + ErrnoText(errno);
    return false;
  }
  const FileIdentity made = IdentityOf(fd);
  if (access.owner && fchown(fd, access.owner->first, access.owner->second) != 0) {
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), access.owner->second);
  }
  bool ok = fchmod(fd, access.mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (ok && rename(temp.c_str(), path.c_str()) == 0) {
    // The rename itself reaches the disc with the folder.
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
    return true;
  }
  if (ok) err = errno;
  RemoveIfSameFile(temp, made);
  error = path + ": " + ErrnoText(err);
  return false;
}

FileIdentity IdentityOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

bool RemoveIfSameFile(const std::string& path, const FileIdentity& made) {
  struct stat st {};
  return made.inode != 0 && lstat(path.c_str(), &st) == 0 && st.st_dev == made.device &&
         st.st_ino == made.inode && unlink(path.c_str()) == 0;
}

bool MakeFolders(const std::string& path, mode_t mode, gid_t group, std::string& error) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = folder + ": is not a folder";
    return false;
  }
  if (errno != ENOENT) {
    error = folder + ": " + ErrnoText(errno);
    return false;
  }
  const std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent, mode, group, error)) return false;
  if (mkdir(folder.c_str(), mode) != 0) {
    if (errno == EEXIST) return MakeFolders(folder, mode, group, error);  // made by another
    error = folder + ": " + ErrnoText(errno);
    return false;
  }
  // Through a descriptor of the folder itself, so that a link put in its place meanwhile is not
  // followed. The group first: a change of group may clear the set-group-ID bit.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool ok = fd >= 0;
  if (ok && group != static_cast<gid_t>(-1)) {
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), group);
  }
  ok = ok && fchmod(fd, mode) == 0;
  if (!ok) error = folder + ": " + ErrnoText(errno);
  if (fd >= 0) close(fd);
  return ok;
}

mode_t FileModeOr(const std::string& path, mode_t otherwise) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : otherwise;
}

}  // namespace orvane
