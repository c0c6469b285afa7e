#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/schedule_plan.h"
#include "periodic_worker.h"

namespace orvane {

class LocalServiceState;
class RecordingEngine;
class ServiceEventLog;

// Runs the switched-on schedule items of [SchedulerItems] by the schedule clock: recording items
// record their slots through the recording engine (scheduled minutes), motion items arm the motion
// actions on their slots. Its thread looks again every second; a change of the items is applied at
// once through Evaluate. What runs now is kept for the status flags and the "PH" reply.
class ScheduleRunner {
 public:
  using MomentSource = std::function<ScheduleMoment()>;
  // Told, outside any lock, the slots (bit s - 1 for slot s) on which running items arm the motion
  // actions, each time that set changes.
  using MotionSlotsListener = std::function<void(unsigned slots)>;
  // The pause between two looks at the items.
  static constexpr std::chrono::milliseconds kPeriod{1000};

  ScheduleRunner(RecordingEngine& engine, LocalServiceState& state, ServiceEventLog& log,
                 MomentSource now);
  ~ScheduleRunner();

  // Set before Start.
  void SetMotionSlotsListener(MotionSlotsListener listener);

  void Start();
  // Ends the thread, stops scheduled recording and disarms scheduled motion.
  void Stop();

  // Reads the items and applies what they ask for now. Safe from any thread.
  void Evaluate();

  // The keys of the running items, separated by ";".
  std::string RunningKeysText() const;
  unsigned RecordSlots() const;
  unsigned MotionSlots() const;

 private:
  void Apply(const SchedulePlan& plan);

  RecordingEngine& engine_;
  LocalServiceState& state_;
  ServiceEventLog& log_;
  MomentSource now_;
  MotionSlotsListener motionListener_;

  std::mutex evaluateMutex_;  // one evaluation at a time; guards skipped_
  std::set<std::string> skipped_;

  mutable std::mutex mutex_;  // guards plan_
  SchedulePlan plan_;
  PeriodicWorker worker_;
};

}  // namespace orvane
