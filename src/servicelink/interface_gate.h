#pragma once

#include <mutex>

namespace orvane {

// The interface gate: open at creation. A window closes it when it starts an operation that the
// local service answers, and the answer opens it again; while it is closed the main window refuses
// page changes and some frames ignore mouse and key actions.
class InterfaceGate {
 public:
  bool IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
  }
  void SetOpen(bool open) {
    std::lock_guard lock(mutex_);
    open_ = open;
  }

 private:
  mutable std::mutex mutex_;
  bool open_ = true;
};

}  // namespace orvane
