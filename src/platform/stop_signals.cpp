#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvane {

namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

}  // namespace

void BlockStopSignals() {
  sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void RunUntilStopSignal(const std::function<void()>& serve, const std::function<void()>& stop) {
  std::atomic<bool> finished{false};
  std::thread stopper([&] {
    sigset_t signals = StopSignals();
    int signal = 0;
    sigwait(&signals, &signal);
    while (!finished) {
      stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  serve();
  finished = true;
  // Nothing else ends the stopper when serving ended by itself: raise the signal it waits for.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
}

}  // namespace orvane
