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
// before the cut. A file with coded streams (H.264, H.265, MJPEG packets) is always read through
// once; its frames are the picture times of its first track, and each camera shows its latest
// picture at or before a frame's time, decoded from the key frame before it (reading on from the
// previous frame when no key frame lies between) and handed on as a 320 x 240 JPEG.
class MinuteFileReader {
 public:
  static constexpr int kSlots = 4;
  static constexpr int kStreamPictureWidth = 320;
  static constexpr int kStreamPictureHeight = 240;

  MinuteFileReader();
  ~MinuteFileReader();
  MinuteFileReader(MinuteFileReader&&) noexcept;
  MinuteFileReader& operator=(MinuteFileReader&&) noexcept;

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
  struct StreamTrackReader;

  bool IndexFromFile();
  bool IndexByReading();
  bool IndexStreams();
  bool ReadStreamPictures(int64_t milliseconds, unsigned mask,
                          std::array<std::string, kSlots>& jpegs);

  std::string path_;
  bool streamed_ = false;  // some track holds a coded stream's packets
  std::array<std::unique_ptr<StreamTrackReader>, kSlots> streamReaders_;
  std::array<std::vector<int64_t>, kSlots> keyTimes_;  // milliseconds, of streamed files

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
