#include "platform/clock.h"

#include <condition_variable>
#include <mutex>

namespace orvane {

Clock& Clock::System() {
  static SystemClock clock;
  return clock;
}

bool SystemClock::SleepUntil(SteadyTime until, std::stop_token stop) {
  // Nothing notifies this variable: the wait ends at `until` or through the stop request.
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  wake.wait_until(lock, stop, until, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace orvane
