/*
 * Runs the recording schedule. A periodic worker calls Evaluate, which reads the schedule section
 * again, logs newly skipped lines and passes the plan for the current moment to Apply. Apply swaps
 * the stored plan under mutex_, logs items that started or ended, starts or stops scheduled
 * recording only for slots that changed, and reports changes of motion slots. evaluateMutex_ keeps
 * Evaluate and Stop from interleaving, and Stop applies an empty plan so that everything scheduled
 * ends.
 */
#include "schedule/schedule_runner.h"

#include "base/settings.h"
#include "local_service_state.h"
#include "recording/recording_engine.h"
#include "service_event_log.h"

namespace orvane {

namespace {

// Keys are joined with ';'; no keys give an empty text.
std::string Joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    if (!text.empty()) text += ';';
    text += key;
  }
  return text;
}

bool Contains(const std::vector<std::string>& keys, const std::string& key) {
  for (const std::string& k : keys) {
    if (k == key) return true;
  }
  return false;
}

}  // namespace

ScheduleRunner::ScheduleRunner(RecordingEngine& engine, LocalServiceState& state,
                               ServiceEventLog& log, MomentSource now)
    : engine_(engine),
      state_(state),
      log_(log),
      now_(std::move(now)),
      worker_(kPeriod, PeriodicWorker::Pacing::kPause, [this] { Evaluate(); }) {}

ScheduleRunner::~ScheduleRunner() {
  Stop();
}

void ScheduleRunner::SetMotionSlotsListener(MotionSlotsListener listener) {
  motionListener_ = std::move(listener);
}

void ScheduleRunner::Start() {
  worker_.Start();
}

void ScheduleRunner::Stop() {
  worker_.Stop();
  std::lock_guard evaluating(evaluateMutex_);
  // The empty plan stops scheduled recording on each slot that was on, turns scheduled motion off
  // if it was on, and logs the end of each running item.
  Apply({});
}

void ScheduleRunner::Evaluate() {
  std::lock_guard evaluating(evaluateMutex_);
  std::vector<std::string> skipped;
  const std::vector<ScheduleItem> items =
      ParseScheduleLines(ReadSection(cfg::kSchedulerItems), &skipped);
  // Each line that is not run is logged when it appears, not every second.
  std::set<std::string> nowSkipped(skipped.begin(), skipped.end());
  constexpr size_t kLoggedLines = 10;
  size_t fresh = 0;
  for (const std::string& reason : nowSkipped) {
    if (skipped_.count(reason)) continue;
    if (++fresh <= kLoggedLines) log_.Write("Schedule item not run: " + reason);
  }
  // With 13 newly skipped lines, 10 are logged one by one and one more line reports 3 more.
  if (fresh > kLoggedLines) {
    log_.Write("Schedule items not run: " + std::to_string(fresh - kLoggedLines) + " more");
  }
  // Replacing the set means a line that disappears and comes back is logged again.
  skipped_ = std::move(nowSkipped);
  Apply(PlanAt(items, now_()));
}

void ScheduleRunner::Apply(const SchedulePlan& plan) {
  SchedulePlan before;
  {
    std::lock_guard lock(mutex_);
    before = plan_;
    plan_ = plan;
  }
  for (const std::string& key : plan.runningKeys) {
    if (!Contains(before.runningKeys, key)) log_.Write("Schedule item " + key + " started");
  }
  for (const std::string& key : before.runningKeys) {
    if (!Contains(plan.runningKeys, key)) log_.Write("Schedule item " + key + " ended");
  }
  // Going from slots 0b0011 to 0b0110 starts recording for 0b0100 and stops it for 0b0001; slots
  // that stay on are left alone.
  if (const unsigned on = plan.recordSlots & ~before.recordSlots) {
    engine_.Start(RecordingCause::kScheduled, on);
  }
  if (const unsigned off = before.recordSlots & ~plan.recordSlots) {
    engine_.Stop(RecordingCause::kScheduled, off);
  }
  // Motion is reported only when it changes, and the state learns only whether any slot has it.
  if (plan.motionSlots != before.motionSlots) {
    state_.SetScheduledMotion(plan.motionSlots != 0);
    if (motionListener_) motionListener_(plan.motionSlots);
  }
}

std::string ScheduleRunner::RunningKeysText() const {
  std::lock_guard lock(mutex_);
  return Joined(plan_.runningKeys);
}

unsigned ScheduleRunner::RecordSlots() const {
  std::lock_guard lock(mutex_);
  return plan_.recordSlots;
}

unsigned ScheduleRunner::MotionSlots() const {
  std::lock_guard lock(mutex_);
  return plan_.motionSlots;
}

}  // namespace orvane
