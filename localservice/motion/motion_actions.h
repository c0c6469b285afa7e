#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "motion/motion_settings_store.h"

namespace orvane {

class RecordingEngine;
class ServiceEventLog;

// Told of every measurement with the slots that show motion and whose alerts are armed (often
// none); the e-mail alerts decide what to send.
class MotionAlertSink {
 public:
  virtual ~MotionAlertSink() = default;
  virtual void Motion(unsigned slots, const MotionActionSettings& settings,
                      std::chrono::steady_clock::time_point now) = 0;
};

// Decides what happens on motion: starts a motion recording of the slots with motion and stops it
// the configured time after their last motion, and tells the alert sink. An action fires for a
// slot when the motion settings switch it on, or when a schedule arms that slot
// (SetScheduledMotionSlots). Motion itself is only seen on cameras whose detection is on.
class MotionActions {
 public:
  using SettingsReader = std::function<MotionActionSettings()>;
  // The settings are read again after this long.
  static constexpr std::chrono::milliseconds kSettingsRefresh{1000};

  MotionActions(RecordingEngine& engine, ServiceEventLog* log,
                SettingsReader reader = ReadMotionActionSettings);

  // The entry for the scheduler: the slots (bit n - 1 for preview slot n) on which running
  // schedule items arm the motion actions (recording and alerts) whatever the settings say.
  // Replaces the previous mask. Safe from any thread.
  void SetScheduledMotionSlots(unsigned slotMask);
  void SetAlertSink(MotionAlertSink* sink);

  // One measurement: the slots with motion (bit n - 1 for slot n) at a moment. Called by one
  // thread.
  void Update(unsigned motionSlots, std::chrono::steady_clock::time_point now);
  // Ends the motion recording of every slot.
  void StopRecording();
  // The seconds without motion after which motion recording stops, as last read. Safe from any
  // thread.
  int HoldSeconds() const { return holdSeconds_; }

 private:
  RecordingEngine& engine_;
  ServiceEventLog* log_;
  SettingsReader reader_;

  std::mutex mutex_;  // guards scheduled_ and sink_
  unsigned scheduled_ = 0;
  MotionAlertSink* sink_ = nullptr;

  // The updating thread's own.
  MotionActionSettings settings_;
  std::optional<std::chrono::steady_clock::time_point> settingsAt_;
  std::array<std::chrono::steady_clock::time_point, 4> lastMotion_{};
  unsigned recording_ = 0;
  std::atomic<int> holdSeconds_{MotionActionSettings{}.stopAfterSeconds};
};

}  // namespace orvane
