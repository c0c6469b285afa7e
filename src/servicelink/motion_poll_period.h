#pragma once

#include <cstdint>
#include <mutex>

namespace orvane {

// Period classes shared by picture and motion polling: 0 = 3000 ms, 1 = 1000 ms, 2 = 200 ms.
// Returns the period of a class, or current for any other value.
int32_t PeriodOfClass(int periodClass, int32_t current);

// The period of motion-level polling while motion detection is on and no live preview runs.
class MotionPollPeriod {
 public:
  int32_t MotionPeriod() const {
    std::lock_guard lock(mutex_);
    return period_;
  }
  void SetPeriodClass(int periodClass) {
    std::lock_guard lock(mutex_);
    period_ = PeriodOfClass(periodClass, period_);
  }

 private:
  mutable std::mutex mutex_;
  int32_t period_ = 200;
};

}  // namespace orvane
