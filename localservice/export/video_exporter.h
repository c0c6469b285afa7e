#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/private_file.h"

namespace orvane {

class RecordingReader;
class RecordingStore;
class ServiceEventLog;

// The export of recordings to an AVI file, one at a time, on a worker thread. Start checks the
// request, that the recordings have frames, that the target folder is there and writable, that the
// codec has an encoder and that the free space holds the estimated size, then creates the file new
// (a file or a link at its name is refused, never overwritten), and answers "PY started" or
// "PY error" with the reason. The worker paints every frame (labels included), encodes it,
// then opens the written file again and decodes every picture; only a file that holds them all
// counts as a success. A cancelled or failed export removes the file it made. An export "as
// recorded" (one camera, codec "H264", asRecorded=1) copies that camera's H.264 packets instead of
// painting and encoding (see recorded_copy.h), when every file holds the camera as H.264 of one
// size; the written file is checked by decoding all the same.
class VideoExporter {
 public:
  static constexpr int kFramesPerSecond = 5;
  // Room kept free beyond the estimate.
  static constexpr uint64_t kFreeSpaceMargin = 16ull << 20;
  // The AVI FourCC an export as recorded names: "H264".
  static constexpr uint32_t kAsRecordedFourCC = 0x34363248;

  // Called on the worker before each step (painting and encoding a frame, or checking one), with
  // the steps done and the steps in all; a hook may pause there.
  using StepHook = std::function<void(uint32_t done, uint32_t total)>;

  VideoExporter(RecordingStore& store, ServiceEventLog* log);
  ~VideoExporter();

  // "PY camera=..." -> "PY started" or "PY error <reason>".
  std::string Start(std::string_view command);
  // "PY stop=0": "PY progress n" (thousandths) while running, then the final state once:
  // "PY success", "PY stopped" or "PY error <reason>". "PY stop=1" cancels, waits for the worker
  // and answers the final state.
  std::string Stop(std::string_view command);

  void SetStepHook(StepHook hook);
  // Whether a cancel was asked for the export running now.
  bool CancelRequested() const { return cancel_; }

 private:
  struct Job;
  void Run(std::unique_ptr<Job> job);
  // Removes the file of an export that did not succeed (the file it made, not what another user
  // may have put at its name since), logs and publishes the outcome.
  void Finish(const std::string& fileName, const FileIdentity& made, const std::string& outcome);
  // The final reply, after which no export is known; the caller holds mutex_.
  std::string TakeResultLocked();

  RecordingStore& store_;
  ServiceEventLog* log_;
  std::mutex mutex_;  // guards the members below
  std::thread worker_;
  bool running_ = false;
  bool finished_ = false;
  std::string result_;  // final state text, set when finished
  StepHook hook_;
  std::atomic<bool> cancel_{false};
  std::atomic<int> progress_{0};
};

// The size an export is expected to take: exact for uncompressed video, half the uncompressed
// size for lossless codecs, twice the size of the recorded pictures for the others.
uint64_t EstimateExportBytes(uint32_t fourCC, bool lossless, uint64_t frames, int width, int height,
                             uint64_t recordedBytes);

}  // namespace orvane
