#include "motion/motion_monitor.h"

#include "local_service_state.h"
#include "motion/motion_actions.h"

namespace orvane {

void MotionMonitor::StartThread() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread(&MotionMonitor::Loop, this);
}

void MotionMonitor::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MotionMonitor::Tick(std::chrono::system_clock::time_point when,
                         std::chrono::steady_clock::time_point now) {
  actions_.Update(state_.Motion(when).flags, now);
}

void MotionMonitor::Loop() {
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    Tick(std::chrono::system_clock::now(), std::chrono::steady_clock::now());
    lock.lock();
    next += kPeriod;
    const auto now = std::chrono::steady_clock::now();
    if (next < now - kPeriod) next = now;
    wake_.wait_until(lock, next, [this] { return stopping_; });
  }
}

}  // namespace orvane
