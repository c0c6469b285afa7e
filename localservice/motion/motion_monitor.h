#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvane {

class LocalServiceState;
class MotionActions;

// Measures the motion of the cameras in use several times a second, whether or not a panel asks,
// and hands what it sees to the motion actions. Its own thread runs Tick every period; tests call
// Tick themselves.
class MotionMonitor {
 public:
  static constexpr std::chrono::milliseconds kPeriod{200};

  MotionMonitor(LocalServiceState& state, MotionActions& actions)
      : state_(state), actions_(actions) {}
  ~MotionMonitor() { Stop(); }

  void StartThread();
  void Stop();
  void Tick(std::chrono::system_clock::time_point when, std::chrono::steady_clock::time_point now);

 private:
  void Loop();

  LocalServiceState& state_;
  MotionActions& actions_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvane
