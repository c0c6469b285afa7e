#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/window_messages.h"
#include "servicelink/playback_state.h"

namespace orvane {

// The preview composer: holds the one preview that can be open (live cameras or a recording being
// played), queues the commands that start, steer and end it, and turns picture replies into
// complete JPEG tiles that the main window draws. Start, step and stop run on the main thread; the
// reply handlers run on the poller thread.
class PreviewComposer {
 public:
  enum Mode : uint8_t { kIdle = 0, kRunning = 1, kSingleFrame = 2 };
  // Offsets of the picture size inside the cached JPEG header (start-of-frame segment at 158).
  static constexpr size_t kHeightOffset = 163;
  static constexpr size_t kWidthOffset = 165;
  static constexpr size_t kMinHeaderSize = 167;

  using CommandSink = std::function<void(const std::string&)>;
  using MotionSink = std::function<void(std::string_view)>;

  // enqueue queues a command for the local service; motion receives the 8-byte motion record of
  // the live picture stream.
  PreviewComposer(IMainWindowLink& window, CommandSink enqueue, MotionSink motion);
  PreviewComposer(const PreviewComposer&) = delete;
  PreviewComposer& operator=(const PreviewComposer&) = delete;

  // Main thread.
  void StartLive(int32_t slot);
  void StartPlayback(std::string_view reference, int32_t step, bool paused);
  void StopPreview();
  void StepFrames(uint8_t mode, int32_t n);
  void RequestFrame(int32_t frame, bool run);
  void AskFrame();
  void AskSingleFrame();
  void SetRunning(bool running) { running_ = running; }
  void SetPeriodClass(int periodClass);

  // This composer, or nullptr while it is suspended; every user goes through it.
  PreviewComposer* ActiveOrNone() { return suspended_ ? nullptr : this; }

  bool Running() const { return running_; }
  uint8_t CurrentMode() const { return mode_; }
  int32_t LiveSlot() const { return liveSlot_; }
  bool Suspended() const { return suspended_; }
  int32_t PicturePeriod() const;
  bool IsReady() const;
  // The playback state while a recording is open, else nullptr. Shared so that a stop on the main
  // thread never frees it under the poller thread.
  std::shared_ptr<PlaybackState> Playback() const;
  // The requested frame of the open recording (then cleared), or -1.
  int32_t TakeRequestedFrame();

  // The last assembled tile (a complete JPEG) with its position, and the last refusal text.
  std::string PendingTile() const;
  std::string PendingTile(int& x, int& y) const;
  std::string RefusalText() const;

  // Poller thread.
  void PictureReply(std::string_view payload, uint8_t type);
  void PlaybackDescription(std::string_view payload);
  void Refusal(std::string_view text);

 private:
  // Returns false when the record is malformed and the walk must stop.
  bool TileRecord(std::string_view record);
  bool FrameRecord(std::string_view data);

  IMainWindowLink& window_;
  CommandSink enqueue_;
  MotionSink motion_;

  std::string headerTemplate_;  // poller thread only

  mutable std::mutex mutex_;
  std::string pendingTile_;
  int tileX_ = 0;
  int tileY_ = 0;
  std::string refusalText_;
  bool ready_ = true;
  int32_t picturePeriod_ = 200;
  std::shared_ptr<PlaybackState> playback_;

  std::atomic<bool> running_{false};
  std::atomic<uint8_t> mode_{kIdle};
  std::atomic<int32_t> liveSlot_{-1};
  std::atomic<bool> suspended_{true};
};

}  // namespace orvane
