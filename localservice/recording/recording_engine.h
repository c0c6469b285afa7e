#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/jpeg_decoder.h"
#include "recording/minute_file_writer.h"
#include "recording/recording_status.h"
#include "recording/stream_packets.h"

namespace orvane {

class ServiceEventLog;

// One picture of a camera as it comes from its source: a JPEG, kept as it is.
struct CapturedPicture {
  std::string camera;
  std::string jpeg;
};

// Where the recorder gets its pictures: the camera in a preview slot (1-4) at a moment, or nothing
// when the slot is empty.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual std::optional<CapturedPicture> Capture(int slot,
                                                 std::chrono::system_clock::time_point when) = 0;
};

// Records the cameras of the slots that some cause wants recorded. Every frame period the owner
// calls Tick, which captures a picture of each such camera and appends them, with their capture
// time, to the file of the current minute; a camera that delivers a coded stream (see
// stream_packets.h) has the packets received since the last tick appended as they are instead. A
// new file begins with each minute and whenever the recorded cameras or the kind of recording
// change; it is named after its first frame (see recording_names.h). At a new minute or kind, a
// stream goes on into the former file up to its next key frame, which begins its track in the new
// file; the former file is finished when every stream has moved. Start, Stop and Status are safe
// from any thread; Tick and Close belong to one thread.
class RecordingEngine {
 public:
  using StatusListener = std::function<void(const RecordingStatus&)>;
  using ProblemListener = std::function<void(const std::string&)>;
  static constexpr unsigned kAllSlots = 0xF;

  RecordingEngine(std::string folder, FrameSource& source, ServiceEventLog* log);
  ~RecordingEngine();

  // Told, outside any lock, when the status changes; and when recording fails (once until it
  // works again), with a text for the user.
  void SetStatusListener(StatusListener listener);
  void SetProblemListener(ProblemListener listener);
  // Where the coded streams of cameras wait; none by default. Set before the first Tick.
  void SetStreamPackets(StreamPackets* packets) { packets_ = packets; }

  // slots: bit s - 1 for slot s.
  void Start(RecordingCause cause, unsigned slots);
  void Stop(RecordingCause cause, unsigned slots);
  RecordingStatus Status() const;
  // The slots that a cause records now (bit s - 1 for slot s).
  unsigned SlotsOf(RecordingCause cause) const;

  void Tick(std::chrono::system_clock::time_point now);
  // Finishes the file being written.
  void Close();
  // The name of the file being written, empty when none.
  std::string ActiveFile() const;

 private:
  void Change(RecordingCause cause, unsigned slots, bool on);
  bool OpenFile(std::chrono::system_clock::time_point now, int kind,
                const std::vector<RecordedTrack>& tracks);
  void Report(const std::string& problem);
  void Finish(std::unique_ptr<MinuteFileWriter>& writer);
  bool WriteAll(std::chrono::system_clock::time_point now, const std::vector<std::string>& jpegs,
                const std::vector<std::vector<StreamPacket>>& packets, std::string& error);

  std::string folder_;
  FrameSource& source_;
  ServiceEventLog* log_;
  StreamPackets* packets_ = nullptr;

  mutable std::mutex mutex_;  // guards the members up to activeName_
  std::array<unsigned, kRecordingCauses> slotsOf_{};
  StatusListener statusListener_;
  ProblemListener problemListener_;
  std::string activeName_;

  // The recording thread's own.
  std::unique_ptr<MinuteFileWriter> writer_ = std::make_unique<MinuteFileWriter>();
  // Per slot, a stream's newest packet, kept back until the next one shows that no further part of
  // its picture follows.
  std::array<std::optional<StreamPacket>, 4> held_;
  // The former file while streams go on into it up to their next key frame; null otherwise.
  std::unique_ptr<MinuteFileWriter> previous_;
  int fileKind_ = 0;
  long long fileMinute_ = -1;    // YYYYMMDDhhmm of the file being written
  long long failedMinute_ = -1;  // no new file is tried again within a minute that failed
  bool failing_ = false;
  JpegDecoder decoder_;
};

}  // namespace orvane
