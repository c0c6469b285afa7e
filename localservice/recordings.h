#pragma once

#include <chrono>
#include <string>

#include "capture/scene_capture.h"
#include "export/video_exporter.h"
#include "periodic_worker.h"
#include "recording/disc_reserve.h"
#include "recording/gallery.h"
#include "recording/recording_engine.h"
#include "recording/recording_settings.h"
#include "recording/recording_store.h"
#include "recording/retention.h"

namespace orvane {

class LocalServiceState;
class ServiceEventLog;

// Everything of the service that deals with recordings: the storage folder, the recording engine
// fed by the cameras, the export, retention, the free space kept on the disc and the gallery. Its
// own thread records a frame every frame period, checks the free space once a second and does the
// rest of the housekeeping once a minute; tests drive Tick by hand instead. The engine's status
// goes to the service state (status flags, the panel's tray animation), its problems and the
// recordings deleted for space to the panel as pop-ups.
class Recordings {
 public:
  static constexpr std::chrono::milliseconds kFramePeriod{1000 / VideoExporter::kFramesPerSecond};

  Recordings(LocalServiceState& state, ServiceEventLog& log, RecordingSettings settings);
  ~Recordings();

  void StartThread();
  // Ends the thread and finishes the file being written.
  void Stop();

  // One frame period at the given moment: record; once a second keep the disc's reserve; once a
  // minute apply retention and prune the gallery; gallery pictures when due.
  void Tick(std::chrono::system_clock::time_point now);

  void SetManualRecording(bool on);

  RecordingStore& store() { return store_; }
  RecordingEngine& engine() { return engine_; }
  VideoExporter& exporter() { return exporter_; }
  const RecordingSettings& settings() const { return settings_; }

 private:
  RecordingSettings settings_;
  ServiceEventLog& log_;
  SceneCapture capture_;
  RecordingStore store_;
  RecordingEngine engine_;
  VideoExporter exporter_;
  Gallery gallery_;
  DiscReserve reserve_;
  long long reserveSecond_ = -1;
  long long housekeptMinute_ = -1;
  PeriodicWorker worker_;
};

}  // namespace orvane
