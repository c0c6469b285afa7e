#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/private_file.h"
#include "recording/stream_packets.h"

struct AVFormatContext;

namespace orvane {

// One camera of a recording file: its preview slot (1-4), its name and its picture size. A camera
// whose pictures the recorder captures as JPEGs has codecId 0; a camera whose coded stream is
// recorded as it arrives has the stream's codec (FFmpeg's AVCodecID), extra data and time base.
struct RecordedTrack {
  int slot = 0;
  std::string camera;
  int width = 0;
  int height = 0;
  int codecId = 0;
  std::string extradata;
  int timeBaseNum = 1;
  int timeBaseDen = 1000;

  bool packets() const { return codecId != 0; }
  bool operator==(const RecordedTrack&) const = default;
};

// The track of a camera's coded stream.
RecordedTrack TrackOfStream(const StreamTrack& stream);

// Writes one recording file: a Matroska file with one track per camera. JPEG pictures are stored
// as they came, each with its capture time (milliseconds after the file's start, which the file's
// creation time holds to the microsecond); a coded stream's packets are stored unchanged with the
// stream's own times, placed on the file's time line by the moment its first packet (a key frame)
// arrived. Pictures are flushed to the file a second at a time, so a writer that is killed loses
// at most the last second; the index written on Close lets readers find every key frame without
// reading the file through.
class MinuteFileWriter {
 public:
  static constexpr int kClusterMilliseconds = 1000;
  static constexpr int kFrameMilliseconds = 200;

  MinuteFileWriter() = default;
  ~MinuteFileWriter();
  MinuteFileWriter(const MinuteFileWriter&) = delete;
  MinuteFileWriter& operator=(const MinuteFileWriter&) = delete;

  // Creates the file at `path` new (see kRecordFileMode in platform/shared_folder.h): a name that is taken, by a file or a
  // link, is refused.
  bool Open(const std::string& path, std::chrono::system_clock::time_point start,
            const std::vector<RecordedTrack>& tracks, std::string& error);
  // One JPEG picture per JPEG track, in track order, all captured at the same moment.
  bool Write(std::chrono::system_clock::time_point captured, const std::vector<std::string>& jpegs,
             std::string& error);
  // One packet of a stream track. A track's first packet in the file must be a key frame; packets
  // before it are left out (and true returned).
  bool WritePacket(size_t track, const StreamPacket& packet, std::string& error);
  // Writes the index and closes the file; false (with the reason) when that failed.
  bool Close(std::string& error);

  bool isOpen() const { return context_ != nullptr; }
  const std::string& path() const { return path_; }
  // Removes the last file opened, unless something else has taken its name since.
  void RemoveFile() const { RemoveIfSameFile(path_, made_); }
  const std::vector<RecordedTrack>& tracks() const { return tracks_; }
  uint32_t frames() const { return frames_; }
  uint32_t packets() const { return packets_; }
  // Whether the track has had its first key frame in this file.
  bool started(size_t track) const { return track < anchors_.size() && anchors_[track].set; }

 private:
  // Where a stream track's times meet the file's: the stream's time `dts` is `fileMs`.
  struct Anchor {
    bool set = false;
    int64_t fileMs = 0;
    int64_t dts = 0;
    int64_t lastDts = -1;
  };
  void Abandon();

  AVFormatContext* context_ = nullptr;
  std::string path_;
  FileIdentity made_;
  std::vector<RecordedTrack> tracks_;
  std::chrono::system_clock::time_point start_;
  int64_t lastPts_ = -1;
  uint32_t frames_ = 0;
  uint32_t packets_ = 0;
  std::vector<Anchor> anchors_;
};

}  // namespace orvane
