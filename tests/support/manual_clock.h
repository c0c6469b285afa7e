#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/clock.h"

namespace orvane::test {

// A clock that stands still until the test moves it. Steady and calendar time move together.
// Sleepers wake when Advance reaches their time or when their stop is requested. With
// PassSleepsAtOnce a sleep instead moves the clock to its own end at once (after yielding the
// processor to the test's other threads): a thread that only sleeps between its acts then runs at
// its exact cadence in virtual time, as fast as the machine allows.
class ManualClock : public Clock {
 public:
  SteadyTime Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  WallTime SystemNow() const override {
    std::lock_guard lock(mutex_);
    return kWallStart + std::chrono::duration_cast<WallTime::duration>(now_ - kStart);
  }
  bool SleepUntil(SteadyTime until, std::stop_token stop) override {
    if (passSleeps_) {
      if (stop.stop_requested()) return false;
      std::this_thread::yield();
      {
        std::lock_guard lock(mutex_);
        if (until > now_) now_ = until;
      }
      moved_.notify_all();
      return !stop.stop_requested();
    }
    std::unique_lock lock(mutex_);
    moved_.wait(lock, stop, [&] { return now_ >= until; });
    return !stop.stop_requested();
  }

  void Advance(std::chrono::steady_clock::duration by) {
    {
      std::lock_guard lock(mutex_);
      now_ += by;
    }
    moved_.notify_all();
  }
  void PassSleepsAtOnce(bool pass = true) { passSleeps_ = pass; }

 private:
  // Far from the steady clock's zero, so that a time of zero never passes for "now".
  static constexpr SteadyTime kStart = SteadyTime{} + std::chrono::seconds(1000);
  // The calendar time at the start: some day in December 2019.
  static constexpr WallTime kWallStart = WallTime{} + std::chrono::hours(24 * 365 * 50);

  mutable std::mutex mutex_;
  std::condition_variable_any moved_;
  SteadyTime now_ = kStart;
  std::atomic<bool> passSleeps_{false};
};

}  // namespace orvane::test
