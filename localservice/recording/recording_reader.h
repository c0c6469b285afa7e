#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "recording/minute_file_reader.h"
#include "recording/recording_store.h"

namespace orvane {

class ServiceEventLog;

// A recording as one run of frames over the files it spans, in file order: frame n of the
// recording is found in whichever file holds it, so stepping and seeking are frame-exact across
// files. Files without a readable frame are skipped and logged. Keeps a couple of files open.
class RecordingReader {
 public:
  static constexpr int kSlots = MinuteFileReader::kSlots;
  static constexpr size_t kOpenFiles = 2;

  struct Frame {
    std::chrono::system_clock::time_point time;
    std::array<std::string, kSlots> jpegs;  // by slot; empty where the frame has no picture
  };

  // False when none of the files has a readable frame.
  bool Open(const std::vector<StoredRecording>& files, ServiceEventLog* log);

  uint32_t frameCount() const { return frameCount_; }
  // Bit s - 1 is set for each slot that some file of the recording has a camera of.
  unsigned slotMask() const { return slotMask_; }
  std::string CameraName(int slot) const;
  std::chrono::system_clock::time_point FrameTime(uint32_t index) const;
  // The frame's time and the pictures of the slots in the mask. A picture that cannot be read
  // (the file went away, for instance) is left empty; false when the index is out of range.
  bool ReadFrame(uint32_t index, unsigned mask, Frame& frame);

 private:
  struct Part {
    std::string path;
    std::chrono::system_clock::time_point start;
    std::vector<int64_t> frameTimes;  // milliseconds after start, as learnt when opened
    uint32_t first = 0;               // index of its first frame in the recording
  };
  struct OpenFile {
    size_t part;
    MinuteFileReader reader;
  };

  size_t PartOf(uint32_t index) const;
  MinuteFileReader* ReaderOf(size_t part);

  std::vector<Part> parts_;
  std::array<std::string, kSlots> cameras_;
  uint32_t frameCount_ = 0;
  unsigned slotMask_ = 0;
  std::list<OpenFile> open_;  // most recently used first
};

}  // namespace orvane
