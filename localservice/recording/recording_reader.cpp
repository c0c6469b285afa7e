/*
 * Numbers the frames of several minute files as one run. Open reads each file's frame times once
 * into a Part whose first field is the global index of its first frame, and PartOf maps an index
 * back by binary search over these. ReadFrame fetches the pictures through ReaderOf, a
 * most-recently-used list of open MinuteFileReaders limited to kOpenFiles.
 */
#include "recording/recording_reader.h"

#include <algorithm>

#include "service_event_log.h"

namespace orvane {

bool RecordingReader::Open(const std::vector<StoredRecording>& files, ServiceEventLog* log) {
  // Clears all state, so a second Open starts afresh.
  parts_.clear();
  open_.clear();
  cameras_ = {};
  frameCount_ = 0;
  slotMask_ = 0;
  for (const StoredRecording& file : files) {
    MinuteFileReader reader;
    std::string error;
    if (!reader.Open(file.path, FromLocalStamp(file.parsed.start), error)) {
      if (log) log->Write("Recording file " + file.name + " skipped: " + error);
      continue;
    }
    // first is the number of frames in the earlier parts, so indexes continue across files.
    Part part{file.path, reader.start(), {}, frameCount_};
    part.frameTimes.reserve(reader.frameCount());
    for (size_t i = 0; i < reader.frameCount(); ++i) {
      part.frameTimes.push_back(reader.FrameMilliseconds(i));
    }
    const unsigned mask = reader.slotMask();
    for (int s = 0; s < kSlots; ++s) {
      // The first file that has a camera in a slot names that slot.
      if ((mask & (1u << s)) && cameras_[s].empty()) cameras_[s] = reader.CameraName(s + 1);
    }
    slotMask_ |= mask;
    frameCount_ += static_cast<uint32_t>(part.frameTimes.size());
    parts_.push_back(std::move(part));
  }
  return frameCount_ > 0;
}

std::string RecordingReader::CameraName(int slot) const {
  return slot >= 1 && slot <= kSlots ? cameras_[slot - 1] : std::string();
}

size_t RecordingReader::PartOf(uint32_t index) const {
  // For example, with parts first 0, 120 and 250, index 130 gives the third part as the upper
  // bound, so part 1. A frameless part shares its first with the next part, and the later one is
  // picked.
  const auto after = std::upper_bound(parts_.begin(), parts_.end(), index,
                                      [](uint32_t i, const Part& part) { return i < part.first; });
  return static_cast<size_t>(after - parts_.begin()) - 1;
}

std::chrono::system_clock::time_point RecordingReader::FrameTime(uint32_t index) const {
  if (index >= frameCount_) return {};
  const Part& part = parts_[PartOf(index)];
  return part.start + std::chrono::milliseconds(part.frameTimes[index - part.first]);
}

MinuteFileReader* RecordingReader::ReaderOf(size_t part) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->part == part) {
      // A hit moves to the front, so the back is always the least recently used.
      open_.splice(open_.begin(), open_, it);
      return &open_.front().reader;
    }
  }
  open_.push_front({part, {}});
  std::string error;
  // A file that no longer opens leaves no entry; the caller gets null and the pictures stay empty.
  if (!open_.front().reader.Open(parts_[part].path, parts_[part].start, error)) {
    open_.pop_front();
    return nullptr;
  }
  while (open_.size() > kOpenFiles) open_.pop_back();
  return &open_.front().reader;
}

bool RecordingReader::ReadFrame(uint32_t index, unsigned mask, Frame& frame) {
  // Cleared first, so no pictures from an earlier frame survive a failed or out-of-range read.
  for (std::string& jpeg : frame.jpegs) jpeg.clear();
  if (index >= frameCount_) return false;
  const size_t part = PartOf(index);
  const int64_t at = parts_[part].frameTimes[index - parts_[part].first];
  frame.time = parts_[part].start + std::chrono::milliseconds(at);
  if (MinuteFileReader* reader = ReaderOf(part)) reader->ReadPictures(at, mask, frame.jpegs);
  return true;
}

}  // namespace orvane
