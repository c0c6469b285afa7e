#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane {

// A thread of its own that runs a step every period until it is stopped. A stop wakes the thread
// at once; it never waits out the period. The owner stops the worker before anything the step
// uses goes away.
class PeriodicWorker {
 public:
  using Step = std::function<void()>;
  using TimePoint = std::chrono::steady_clock::time_point;

  enum class Pacing {
    // Steps are due a period apart, however long each takes; after a stall of more than a period
    // the count starts afresh from now rather than catching up with a burst of steps.
    kRate,
    // A period passes between the end of one step and the start of the next.
    kPause,
  };

  PeriodicWorker(std::chrono::milliseconds period, Pacing pacing, Step step);
  ~PeriodicWorker();
  PeriodicWorker(const PeriodicWorker&) = delete;
  PeriodicWorker& operator=(const PeriodicWorker&) = delete;

  // Starts the thread, which runs the first step at once; nothing when it runs already. Start and
  // Stop are called by the owner's thread, not by the step.
  void Start();
  // Wakes the thread, lets a step in progress finish and joins it. Start may follow.
  void Stop();

  // When the step after the one that was due at `due` is due, the step having ended at `now`.
  static TimePoint NextDue(Pacing pacing, std::chrono::milliseconds period, TimePoint due,
                           TimePoint now);

 private:
  void Loop();

  const std::chrono::milliseconds period_;
  const Pacing pacing_;
  const Step step_;
  std::mutex mutex_;  // guards stopping_
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvane
