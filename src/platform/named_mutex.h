#pragma once

#include <chrono>
#include <string>

namespace orvane {

// A mutex shared by the processes of one user, named by text: an exclusive flock on the file
// <runtime folder>/orvane-locks/<name>.lock. The lock belongs to this object (two objects of one
// process exclude each other as two processes do) and ends with it or with the process, so a
// crashed holder never leaves it taken. The descriptor is not inherited by launched programs.
class NamedMutex {
 public:
  explicit NamedMutex(std::string name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Takes the mutex when nobody holds it; false when it is held elsewhere or on error (see
  // error()).
  bool TryAcquire();
  // Waits up to `timeout` for the mutex; a negative timeout waits without limit.
  bool Acquire(std::chrono::milliseconds timeout);
  void Release();

  bool held() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  // Why the last TryAcquire/Acquire failed; empty when the mutex was merely held elsewhere.
  const std::string& error() const { return error_; }

 private:
  int OpenLockFile();

  std::string name_;
  std::string error_;
  int fd_ = -1;
};

}  // namespace orvane
