#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/schedule_plan.h"
#include "platform/clock.h"

namespace orvane {

// The local time the schedules run by. Normally the computer's clock; the environment variable
// ORVANE_SCHEDULE_CLOCK ("YYYY-MM-DD HH:MM[:SS]", local time, a "T" may stand for the blank) makes
// the schedule clock show that time when the service starts and run on from there, so a schedule
// can be tried without waiting for its hour. Only the schedules use it.
class ScheduleClock {
 public:
  static constexpr const char* kEnvironmentVariable = "ORVANE_SCHEDULE_CLOCK";

  // The calendar time of `base`, by default the machine's.
  explicit ScheduleClock(const Clock& base = Clock::System()) : base_(&base) {}
  // Starts at `start` (the variable's form) and runs on with `base`; false and `base`'s own time
  // when it is not valid.
  bool StartAt(std::string_view start);
  // From the environment; a text that is not valid is described in `error` and ignored.
  static ScheduleClock FromEnvironment(std::string& error, const Clock& base = Clock::System());

  std::chrono::system_clock::time_point Now() const;
  ScheduleMoment Moment() const;
  static ScheduleMoment MomentOf(std::chrono::system_clock::time_point when);
  std::chrono::seconds offset() const { return offset_; }

 private:
  const Clock* base_;
  std::chrono::seconds offset_{0};
};

}  // namespace orvane
