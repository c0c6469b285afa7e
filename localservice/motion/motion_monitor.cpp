/*
 * Ties the monitor's periodic thread to one measurement per tick: the service state gives the
 * motion record, the actions act on its flags, and the observer, if set, sees the record last.
 */
#include "motion/motion_monitor.h"

#include "local_service_state.h"
#include "motion/motion_actions.h"

namespace orvane {

MotionMonitor::MotionMonitor(LocalServiceState& state, MotionActions& actions)
    : state_(state), actions_(actions), worker_(kPeriod, PeriodicWorker::Pacing::kRate, [this] {
        Tick(std::chrono::system_clock::now(), std::chrono::steady_clock::now());
      }) {}

void MotionMonitor::Tick(std::chrono::system_clock::time_point when,
                         std::chrono::steady_clock::time_point now) {
  const MotionRecord record = state_.Motion(when);
  actions_.Update(record.flags, now);
  if (observer_) observer_(record, now);
}

}  // namespace orvane
