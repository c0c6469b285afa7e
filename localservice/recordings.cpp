/*
 * Wires the recording parts together and drives them from one periodic worker. Each Tick records
 * and takes gallery pictures, checks the disc reserve once per second, and applies retention and
 * gallery pruning once per minute. The engine's status and problems and the reserve's notices
 * reach the service state through listeners set in the constructor. Stop halts the worker before
 * it closes the engine.
 */
#include "recordings.h"

#include "local_service_state.h"
#include "service_event_log.h"

namespace orvane {

// Members are built in declaration order, so settings_ is filled before store_ and engine_ read
// its folder.
Recordings::Recordings(LocalServiceState& state, ServiceEventLog& log, RecordingSettings settings)
    : settings_(std::move(settings)),
      log_(log),
      capture_(state),
      store_(settings_.videoFolder, &log),
      engine_(settings_.videoFolder, capture_, &log),
      exporter_(store_, &log),
      gallery_({settings_.galleryEnabled, settings_.galleryIntervalMinutes, settings_.galleryDays,
                settings_.galleryFolder},
               capture_, &log),
      reserve_(store_, settings_.reserveMb, &log),
      worker_(kFramePeriod, PeriodicWorker::Pacing::kRate,
              [this] { Tick(std::chrono::system_clock::now()); }) {
  engine_.SetStatusListener(
      [&state](const RecordingStatus& status) { state.SetRecordingStatus(status); });
  engine_.SetProblemListener(
      [&state](const std::string& problem) { state.PostMessage("POPUP: " + problem); });
  reserve_.SetNoticeListener(
      [&state](const std::string& notice) { state.PostMessage("POPUP: " + notice); });
  // Whole megabytes of the reserve for the log line; 1.5 GiB gives 1536.
  const uint64_t reserveMb = reserve_.ReserveBytes() >> 20;
  log_.Write("Recordings are kept in " + settings_.videoFolder + " for " +
             std::to_string(settings_.expireDays) + " days" +
             (settings_.limitMb > 0 ? ", at most " + std::to_string(settings_.limitMb) + " MB"
                                    : std::string()) +
             (reserveMb > 0 ? ", keeping " + std::to_string(reserveMb) + " MB of the disc free"
                            : std::string()));
}

Recordings::~Recordings() {
  Stop();
}

void Recordings::StartThread() {
  worker_.Start();
}

void Recordings::Stop() {
  // The worker stops first so that no Tick runs while the engine finishes its file.
  worker_.Stop();
  engine_.Close();
}

void Recordings::Tick(std::chrono::system_clock::time_point now) {
  engine_.Tick(now);
  gallery_.Tick(now);
  const long long second =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // Ticks within the same epoch second skip the reserve check. The starting value of -1 makes the
  // first Tick run it, and the minute check below works the same way.
  if (second != reserveSecond_) {
    reserveSecond_ = second;
    reserve_.Check(now, engine_.ActiveFile());
  }
  const long long minute =
      std::chrono::duration_cast<std::chrono::minutes>(now.time_since_epoch()).count();
  if (minute == housekeptMinute_) return;
  housekeptMinute_ = minute;
  ApplyRetention(store_, now, {settings_.expireDays, settings_.limitMb}, engine_.ActiveFile(),
                 &log_);
  gallery_.Prune(now);
}

void Recordings::SetManualRecording(bool on) {
  if (on) {
    engine_.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
  } else {
    engine_.Stop(RecordingCause::kManual, RecordingEngine::kAllSlots);
  }
}

}  // namespace orvane
