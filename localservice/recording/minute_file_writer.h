#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;

namespace orvane {

// One camera of a recording file: its preview slot (1-4), its name and its picture size.
struct RecordedTrack {
  int slot = 0;
  std::string camera;
  int width = 0;
  int height = 0;
};

// Writes one recording file: a Matroska file with one Motion-JPEG track per camera, the JPEG
// pictures stored as they came, each with its capture time (milliseconds after the file's start,
// which the file's creation time holds to the microsecond). Pictures are flushed to the file a
// second at a time, so a writer that is killed loses at most the last second; the index written on
// Close lets readers find every frame without reading the file through.
class MinuteFileWriter {
 public:
  static constexpr int kClusterMilliseconds = 1000;
  static constexpr int kFrameMilliseconds = 200;

  MinuteFileWriter() = default;
  ~MinuteFileWriter();
  MinuteFileWriter(const MinuteFileWriter&) = delete;
  MinuteFileWriter& operator=(const MinuteFileWriter&) = delete;

  bool Open(const std::string& path, std::chrono::system_clock::time_point start,
            const std::vector<RecordedTrack>& tracks, std::string& error);
  // One JPEG picture per track, in track order, all captured at the same moment.
  bool Write(std::chrono::system_clock::time_point captured, const std::vector<std::string>& jpegs,
             std::string& error);
  // Writes the index and closes the file; false (with the reason) when that failed.
  bool Close(std::string& error);

  bool isOpen() const { return context_ != nullptr; }
  const std::string& path() const { return path_; }
  const std::vector<RecordedTrack>& tracks() const { return tracks_; }
  uint32_t frames() const { return frames_; }

 private:
  void Abandon();

  AVFormatContext* context_ = nullptr;
  std::string path_;
  std::vector<RecordedTrack> tracks_;
  std::chrono::system_clock::time_point start_;
  int64_t lastPts_ = -1;
  uint32_t frames_ = 0;
};

}  // namespace orvane
