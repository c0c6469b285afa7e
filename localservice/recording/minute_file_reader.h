#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/media_support.h"

namespace orvane {

// Reads one recording file written by MinuteFileWriter. Opening learns the capture time of every
// frame: from the index a closed file carries, or, for a file whose writer stopped before closing
// it (or is still writing it), by reading the file through; a truncated file yields the frames
// before the cut.
class MinuteFileReader {
 public:
  static constexpr int kSlots = 4;

  // fallbackStart: the file's start when it does not carry one (from its name).
  bool Open(const std::string& path, std::chrono::system_clock::time_point fallbackStart,
            std::string& error);

  size_t frameCount() const { return frameTimes_.size(); }
  // Capture time of a frame in milliseconds after the file's start.
  int64_t FrameMilliseconds(size_t frame) const { return frameTimes_[frame]; }
  std::chrono::system_clock::time_point start() const { return start_; }
  // Bit s - 1 is set for each slot s the file has a camera of.
  unsigned slotMask() const;
  std::string CameraName(int slot) const;

  // The JPEG pictures of the slots in the mask at the frame captured at this time; a slot without
  // one is left empty. False when the file could not be read there.
  bool ReadPictures(int64_t milliseconds, unsigned mask, std::array<std::string, kSlots>& jpegs);

 private:
  bool IndexFromFile();
  bool IndexByReading();

  std::unique_ptr<AVFormatContext, MediaInputCloser> context_;
  std::array<int, kSlots> streamOfSlot_{-1, -1, -1, -1};
  std::array<std::string, kSlots> cameraOfSlot_;
  int reference_ = -1;  // the stream every frame has a picture in: the first one written
  std::vector<int64_t> frameTimes_;
  std::chrono::system_clock::time_point start_;
  // Where the demuxer stands: just after the pictures of this time, so that the next frame can be
  // read on without a seek; -1 when unknown.
  int64_t positionedAfter_ = -1;
};

}  // namespace orvane
