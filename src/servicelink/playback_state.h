#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace orvane {

// Calendar time of a played-back frame, as the picture stream carries it.
struct FrameTimestamp {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  bool IsValid() const;
};

// What is known about the recording being played. Written by the poller thread (playback
// description, picture stream) and read by the main thread, so every field sits under one lock.
class PlaybackState {
 public:
  static constexpr const char* kTimeFormat = "yyyy mmm dd hh:mm:ss";

  // Frame index for the next short "V" request, or -1; taking it resets it to -1.
  void SetRequestedFrame(int32_t frame) { Write(requestedFrame_, frame); }
  int32_t TakeRequestedFrame();

  int32_t ViewCamera() const { return Read(viewCamera_); }
  void SetViewCamera(int32_t camera) { Write(viewCamera_, camera); }
  int32_t LastStep() const { return Read(lastStep_); }
  void SetLastStep(int32_t step) { Write(lastStep_, step); }
  uint32_t DurationSeconds() const { return Read(durationSeconds_); }
  uint32_t FrameCount() const { return Read(frameCount_); }
  uint32_t FrameIndex() const { return Read(frameIndex_); }
  void SetFrameIndex(uint32_t index) { Write(frameIndex_, index); }
  int32_t FramesPerSecond() const { return Read(framesPerSecond_); }
  FrameTimestamp FrameTime() const { return Read(frameTime_); }
  // Stores the time unless it is not a real calendar time.
  void SetFrameTime(const FrameTimestamp& time);
  // Stores a playback description; a rate of 0 keeps the previous rate.
  void SetDescription(uint16_t framesPerSecond, uint32_t durationSeconds, uint32_t frameCount,
                      int32_t viewCamera);

  std::string DurationText() const;
  std::string PositionText() const;
  std::string FrameTimeText() const;

 private:
  template <typename T>
  T Read(const T& field) const {
    std::lock_guard lock(mutex_);
    return field;
  }
  template <typename T>
  void Write(T& field, const T& value) {
    std::lock_guard lock(mutex_);
    field = value;
  }

  mutable std::mutex mutex_;
  FrameTimestamp frameTime_;
  int32_t lastStep_ = 0;
  int32_t requestedFrame_ = -1;
  int32_t viewCamera_ = -1;
  uint32_t durationSeconds_ = 0;
  uint32_t frameCount_ = 0;
  uint32_t frameIndex_ = 0;
  int32_t framesPerSecond_ = 2;
};

}  // namespace orvane
