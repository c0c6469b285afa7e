#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orvane {

// Time as the poller sees it: a millisecond clock and a sleep that a stop request cuts short.
// Tests replace it to drive the poller without waiting in real time.
class IPollerClock {
 public:
  virtual ~IPollerClock() = default;
  virtual int64_t NowMs() = 0;
  // Sleeps until NowMs() reaches deadline; returns early (false) once Interrupt was called.
  virtual bool SleepUntil(int64_t deadline) = 0;
  // Wakes a sleeper and makes later sleeps return at once until Reset.
  virtual void Interrupt() = 0;
  virtual void Reset() = 0;
};

// The steady clock of the machine.
class SteadyPollerClock : public IPollerClock {
 public:
  int64_t NowMs() override;
  bool SleepUntil(int64_t deadline) override;
  void Interrupt() override;
  void Reset() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool interrupted_ = false;
};

}  // namespace orvane
