/*
 * Decides on each measurement which of the four slots start or stop motion recording, and passes
 * the motion on to the alert sink. Settings are reread at most every kSettingsRefresh. A slot is
 * armed always when its setting is on, otherwise only if it is in the scheduled mask.
 */
#include "motion/motion_actions.h"

#include "recording/recording_engine.h"
#include "service_event_log.h"

namespace orvane {

MotionActions::MotionActions(RecordingEngine& engine, ServiceEventLog* log, SettingsReader reader)
    : engine_(engine), log_(log), reader_(std::move(reader)) {}

void MotionActions::SetScheduledMotionSlots(unsigned slotMask) {
  std::lock_guard lock(mutex_);
  scheduled_ = slotMask & 0xF;
}

void MotionActions::SetAlertSink(MotionAlertSink* sink) {
  std::lock_guard lock(mutex_);
  sink_ = sink;
}

void MotionActions::Update(unsigned motionSlots, std::chrono::steady_clock::time_point now) {
  if (!settingsAt_ || now - *settingsAt_ >= kSettingsRefresh) {
    settings_ = reader_();
    holdSeconds_ = settings_.stopAfterSeconds;
    settingsAt_ = now;
  }
  unsigned scheduled = 0;
  MotionAlertSink* sink = nullptr;
  {
    std::lock_guard lock(mutex_);
    scheduled = scheduled_;
    sink = sink_;
  }
  const unsigned recordArmed = settings_.record ? 0xFu : scheduled;
  const unsigned mailArmed = settings_.mail ? 0xFu : scheduled;
  const auto stopAfter = std::chrono::seconds(settings_.stopAfterSeconds);
  unsigned start = 0;
  unsigned stop = 0;
  for (int slot = 0; slot < 4; ++slot) {
    const unsigned bit = 1u << slot;
    if (motionSlots & recordArmed & bit) {
      lastMotion_[slot] = now;
      if (!(recording_ & bit)) start |= bit;
    } else if ((recording_ & bit) && now - lastMotion_[slot] >= stopAfter) {
      stop |= bit;
    }
  }
  if (start) engine_.Start(RecordingCause::kMotion, start);
  if (stop) engine_.Stop(RecordingCause::kMotion, stop);
  // This keeps recording_ equal to what the engine was told to start and stop.
  recording_ = (recording_ | start) & ~stop;
  // The sink hears of every measurement, also without motion, so that its periods can end.
  if (sink) sink->Motion(motionSlots & mailArmed, settings_, now);
}

void MotionActions::StopRecording() {
  if (recording_) engine_.Stop(RecordingCause::kMotion, recording_);
  recording_ = 0;
}

}  // namespace orvane
