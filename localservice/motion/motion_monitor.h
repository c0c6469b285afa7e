#pragma once

#include <chrono>
#include <functional>

#include "media/picture_stream.h"
#include "periodic_worker.h"

namespace orvane {

class LocalServiceState;
class MotionActions;

// Measures the motion of the cameras in use several times a second, whether or not a panel asks,
// and hands what it sees to the motion actions. Its own thread runs Tick every period; tests call
// Tick themselves.
class MotionMonitor {
 public:
  static constexpr std::chrono::milliseconds kPeriod{200};

  // Told of every measurement on the monitor's thread; must not wait.
  using Observer =
      std::function<void(const MotionRecord& record, std::chrono::steady_clock::time_point now)>;

  MotionMonitor(LocalServiceState& state, MotionActions& actions);
  // Set before StartThread.
  void SetObserver(Observer observer) { observer_ = std::move(observer); }
  ~MotionMonitor() { Stop(); }

  void StartThread() { worker_.Start(); }
  void Stop() { worker_.Stop(); }
  void Tick(std::chrono::system_clock::time_point when, std::chrono::steady_clock::time_point now);

 private:
  LocalServiceState& state_;
  MotionActions& actions_;
  Observer observer_;
  PeriodicWorker worker_;
};

}  // namespace orvane
