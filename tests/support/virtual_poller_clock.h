#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "servicelink/poller_clock.h"

namespace orvane::test {

// A poller clock whose sleeps pass at once in virtual time (with a short real pause so a test's
// other threads get the processor). Replies and queued commands take no virtual time, so the
// times at which a peer sees requests show the poller's cadence exactly.
class VirtualPollerClock : public IPollerClock {
 public:
  int64_t NowMs() override { return now_; }
  bool SleepUntil(int64_t deadline) override {
    if (interrupted_) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (deadline > now_) now_ = deadline;
    return !interrupted_;
  }
  void Interrupt() override { interrupted_ = true; }
  void Reset() override { interrupted_ = false; }

 private:
  std::atomic<int64_t> now_{1'000'000};
  std::atomic<bool> interrupted_{false};
};

}  // namespace orvane::test
