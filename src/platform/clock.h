#pragma once

#include <chrono>
#include <stop_token>

namespace orvane {

// Time as code that measures spans, waits or stamps sees it. Code takes a Clock& (by default
// Clock::System()) instead of asking the machine, so that tests can move time by hand.
class Clock {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;

  // Steady time, for spans and deadlines.
  virtual SteadyTime Now() const = 0;
  // Calendar time, for what is stored or shown.
  virtual WallTime SystemNow() const = 0;
  // Sleeps until Now() reaches `until`. Returns false, at once or as soon as it happens, when a
  // stop is requested on `stop`.
  virtual bool SleepUntil(SteadyTime until, std::stop_token stop) = 0;

  // The machine's clock, shared by everyone who was given no other.
  static Clock& System();
};

// The machine's steady and calendar clocks.
class SystemClock final : public Clock {
 public:
  SteadyTime Now() const override { return std::chrono::steady_clock::now(); }
  WallTime SystemNow() const override { return std::chrono::system_clock::now(); }
  bool SleepUntil(SteadyTime until, std::stop_token stop) override;
};

}  // namespace orvane
