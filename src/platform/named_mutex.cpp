#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/runtime_folder.h"

namespace orvane {

namespace {

// Lock file names keep letters, digits, '_' and '-'; anything else becomes '_' so a name can never
// leave the lock folder.
std::string LockFileName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    out += plain ? static_cast<char>(c) : '_';
  }
  return out.empty() ? "_" : out;
}

constexpr std::chrono::milliseconds kPollStep{20};

}  // namespace

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() {
  Release();
}

int NamedMutex::OpenLockFile() {
  std::string folder = RuntimeSubFolder("orvane-locks", &error_);
  if (folder.empty()) return -1;
  std::string path = folder + "/" + LockFileName(name_) + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) error_ = "cannot open " + path + ": " + ErrnoText(errno);
  return fd;
}

bool NamedMutex::TryAcquire() {
  error_.clear();
  if (held()) return true;
  int fd = OpenLockFile();
  if (fd < 0) return false;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) error_ = "cannot lock " + name_ + ": " + ErrnoText(errno);
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool NamedMutex::Acquire(std::chrono::milliseconds timeout) {
  error_.clear();
  if (held()) return true;
  if (timeout.count() < 0) {
    int fd = OpenLockFile();
    if (fd < 0) return false;
    while (flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = "cannot lock " + name_ + ": " + ErrnoText(errno);
      close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (TryAcquire()) return true;
    if (!error_.empty()) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kPollStep, deadline - now));
  }
}

void NamedMutex::Release() {
  if (fd_ < 0) return;
  // Closing the only descriptor of the open file drops the lock. The file stays: removing it would
  // let a waiter lock the unlinked file while a newcomer locks a fresh one.
  close(fd_);
  fd_ = -1;
}

}  // namespace orvane
