/*
 * Runs a step on its own thread in a loop that sleeps on a condition variable until the next due
 * time or a stop. stopping_ is read and written only under mutex_, and wait_until checks it before
 * sleeping, so a Stop that lands between two waits is not lost.
 */
#include "periodic_worker.h"

namespace orvane {

PeriodicWorker::PeriodicWorker(std::chrono::milliseconds period, Pacing pacing, Step step)
    : period_(period), pacing_(pacing), step_(std::move(step)) {}

PeriodicWorker::~PeriodicWorker() {
  Stop();
}

void PeriodicWorker::Start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread(&PeriodicWorker::Loop, this);
}

void PeriodicWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

PeriodicWorker::TimePoint PeriodicWorker::NextDue(Pacing pacing, std::chrono::milliseconds period,
                                                  TimePoint due, TimePoint now) {
  if (pacing == Pacing::kPause) return now + period;
  const TimePoint next = due + period;
  // With kRate and a 200 ms period, a step due at 0 that ends at 150 makes the next one due at
  // 200. If it ends at 500 instead, 200 is earlier than 500 - 200, so the next step is due at 500,
  // that is, at once.
  return next < now - period ? now : next;
}

void PeriodicWorker::Loop() {
  TimePoint due = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The lock is released during the step so that Stop can set stopping_ without waiting for the
    // step to finish.
    lock.unlock();
    step_();
    lock.lock();
    due = NextDue(pacing_, period_, due, std::chrono::steady_clock::now());
    wake_.wait_until(lock, due, [this] { return stopping_; });
  }
}

}  // namespace orvane
