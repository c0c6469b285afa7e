/*
 * Implements the poller clock on std::chrono::steady_clock, with sleeps on a condition variable
 * that Interrupt wakes.
 */
#include "servicelink/poller_clock.h"

#include <chrono>

namespace orvane {

int64_t SteadyPollerClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SteadyPollerClock::SleepUntil(int64_t deadline) {
  using namespace std::chrono;
  std::unique_lock lock(mutex_);
  // Deadlines are in NowMs units, counted from the steady clock's epoch, so they convert straight
  // back to a time point.
  steady_clock::time_point until{milliseconds(deadline)};
  // The predicate makes an earlier Interrupt return at once and ignores spurious wakeups; a true
  // predicate means interrupted, hence the negation.
  return !wake_.wait_until(lock, until, [&] { return interrupted_; });
}

void SteadyPollerClock::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  wake_.notify_all();
}

void SteadyPollerClock::Reset() {
  std::lock_guard lock(mutex_);
  interrupted_ = false;
}

}  // namespace orvane
