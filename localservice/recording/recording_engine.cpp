/*
 * Turns the per-cause slot masks that Start and Stop set into minute files. Each Tick gathers, for
 * every slot some cause records, either the stream packets waiting for it or a fresh JPEG capture.
 * It then picks the continuous or motion kind, and opens, rolls over or closes the
 * MinuteFileWriter as the minute, the kind or the set of tracks changes. At a minute or kind
 * change with streams, the old writer moves to previous_ and keeps taking non-key packets until
 * every stream has started in the new file. Only slotsOf_, the listeners and activeName_ are under
 * mutex_; the writers and held packets belong to the ticking thread. A failed open or write is
 * reported once, and no new file is tried again within that minute.
 */
#include "recording/recording_engine.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/shared_folder.h"
#include "recording/recording_names.h"
#include "service_event_log.h"

namespace orvane {

namespace {

// Packs the stamp's fields into the decimal digits YYYYMMDDhhmm, so two moments get the same key
// exactly when they fall in the same local minute.
long long MinuteKey(const LocalStamp& t) {
  return (((static_cast<long long>(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 +
         t.minute;
}

// OpenFile tries sequence numbers from 1 up to this one for the file name of one second.
constexpr int kMaxSequence = 999;

}  // namespace

RecordingEngine::RecordingEngine(std::string folder, FrameSource& source, ServiceEventLog* log)
    : folder_(std::move(folder)), source_(source), log_(log) {
  // The folder ends in '/' so that folder_ + name is a path; an empty folder stays empty and the
  // names stay relative.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

RecordingEngine::~RecordingEngine() {
  Close();
}

void RecordingEngine::SetStatusListener(StatusListener listener) {
  std::lock_guard lock(mutex_);
  statusListener_ = std::move(listener);
}

void RecordingEngine::SetProblemListener(ProblemListener listener) {
  std::lock_guard lock(mutex_);
  problemListener_ = std::move(listener);
}

void RecordingEngine::Start(RecordingCause cause, unsigned slots) {
  Change(cause, slots, true);
}

void RecordingEngine::Stop(RecordingCause cause, unsigned slots) {
  Change(cause, slots, false);
}

// The masks change under the lock, but the log line and the listener run after it is released, so
// a listener may call back into the engine.
void RecordingEngine::Change(RecordingCause cause, unsigned slots, bool on) {
  // Indexed by the cause's value, so the order must follow RecordingCause.
  static constexpr const char* kNames[] = {"Manual", "Scheduled", "Motion"};
  StatusListener listener;
  RecordingStatus status;
  bool causeOn = false;
  {
    std::lock_guard lock(mutex_);
    const RecordingStatus before{slotsOf_[0] != 0, slotsOf_[1] != 0, slotsOf_[2] != 0};
    unsigned& mask = slotsOf_[static_cast<int>(cause)];
    // Start keeps only the bits of slots 1-4; Stop clears the given bits. For example, Motion mask
    // 0b0011 stopped with 0b0001 becomes 0b0010, so motion is still on and nothing is reported.
    mask = on ? (mask | slots) & kAllSlots : mask & ~slots;
    causeOn = mask != 0;
    status = {slotsOf_[0] != 0, slotsOf_[1] != 0, slotsOf_[2] != 0};
    // Only a change in some cause's on/off flag is logged and told; adding slots to a cause
    // already on returns here.
    if (status == before) return;
    listener = statusListener_;
  }
  if (log_) {
    log_->Write(std::string(kNames[static_cast<int>(cause)]) + " recording " +
                (causeOn ? "started" : "stopped"));
  }
  if (listener) listener(status);
}

RecordingStatus RecordingEngine::Status() const {
  std::lock_guard lock(mutex_);
  return {slotsOf_[0] != 0, slotsOf_[1] != 0, slotsOf_[2] != 0};
}

unsigned RecordingEngine::SlotsOf(RecordingCause cause) const {
  std::lock_guard lock(mutex_);
  return slotsOf_[static_cast<int>(cause)];
}

std::string RecordingEngine::ActiveFile() const {
  std::lock_guard lock(mutex_);
  return activeName_;
}

// Logged first, then the problem listener is told outside the lock.
void RecordingEngine::Report(const std::string& problem) {
  if (log_) log_->Write(problem);
  ProblemListener listener;
  {
    std::lock_guard lock(mutex_);
    listener = problemListener_;
  }
  if (listener) listener(problem);
}

void RecordingEngine::Tick(std::chrono::system_clock::time_point now) {
  unsigned recorded = 0;
  unsigned motion = 0;
  {
    std::lock_guard lock(mutex_);
    // The union of the masks of all causes: each slot that any cause records.
    for (const unsigned mask : slotsOf_) recorded |= mask;
    // Only the motion mask decides the file kind below.
    motion = slotsOf_[static_cast<int>(RecordingCause::kMotion)];
  }
  std::vector<RecordedTrack> tracks;
  std::vector<std::string> jpegs;
  std::vector<std::vector<StreamPacket>> packets;  // by track; empty for JPEG tracks
  bool streams = false;
  for (int slot = 1; slot <= 4; ++slot) {
    if (!(recorded & (1u << (slot - 1)))) continue;
    StreamTrack stream;
    std::vector<StreamPacket> received;
    // A slot whose stream queue yields packets is recorded from its stream; otherwise it falls
    // through to a JPEG capture.
    if (packets_ && packets_->Take(slot, stream, received)) {
      tracks.push_back(TrackOfStream(stream));
      tracks.back().slot = slot;
      // Parts of one picture (times that do not go forward) become one packet; the newest waits.
      std::optional<StreamPacket>& held = held_[slot - 1];
      std::vector<StreamPacket> joined;
      if (held) joined.push_back(std::move(*held));
      held.reset();
      for (StreamPacket& packet : received) {
        // For example, with nothing held, received dts 10, 10, 20 become joined {10 (both parts,
        // key if either is), 20}. Packet 20 is held for the next tick and 10 is written now.
        if (!joined.empty() && packet.dts <= joined.back().dts) {
          joined.back().bytes += packet.bytes;
          joined.back().key = joined.back().key || packet.key;
        } else {
          joined.push_back(std::move(packet));
        }
      }
      if (!joined.empty()) {
        held = std::move(joined.back());
        joined.pop_back();
      }
      packets.push_back(std::move(joined));
      streams = true;
      continue;
    }
    // A slot that no longer delivers a stream drops its held packet.
    held_[slot - 1].reset();
    auto picture = source_.Capture(slot, now);
    RecordedTrack track;
    track.slot = slot;
    // A slot without a picture, or with a JPEG whose size cannot be read, is left out of tracks,
    // which changes the track set and so starts a new file.
    if (!picture || !decoder_.Size(picture->jpeg, track.width, track.height)) continue;
    track.camera = std::move(picture->camera);
    tracks.push_back(std::move(track));
    jpegs.push_back(std::move(picture->jpeg));
    // An empty packet list keeps packets indexed in step with tracks.
    packets.emplace_back();
  }
  // Nothing to record at all finishes any open file.
  if (tracks.empty()) {
    Close();
    return;
  }
  int kind = kKindContinuous;
  for (const RecordedTrack& track : tracks) {
    // The file is of motion kind when any recorded track's slot is wanted by motion.
    if (motion & (1u << (track.slot - 1))) kind = kKindMotion;
  }
  const long long minute = MinuteKey(ToLocalStamp(now));
  // The same track set is needed for a file to go on; any change closes it and a new one is opened
  // below.
  if (writer_->isOpen() && tracks != writer_->tracks()) {
    Close();
  } else if (writer_->isOpen() && (minute != fileMinute_ || kind != fileKind_)) {
    if (streams) {
      // The streams move over at their next key frames; the JPEG cameras at once.
      Finish(previous_);
      previous_ = std::move(writer_);
      writer_ = std::make_unique<MinuteFileWriter>();
    } else {
      Close();
    }
  }
  if (!writer_->isOpen()) {
    // After a failure, no new file is tried again until the minute changes.
    if (failing_ && minute == failedMinute_) return;
    // A stream's queue holds the pictures since its latest key frame: the file begins with them,
    // at their moments, though not before the minute.
    auto start = now;
    // While a previous file is taking packets, the new one starts at now; otherwise it starts at
    // the earliest stream key frame.
    if (!previous_) {
      LocalStamp minuteStart = ToLocalStamp(now);
      minuteStart.second = 0;
      minuteStart.millisecond = 0;
      for (const std::vector<StreamPacket>& stream : packets) {
        // For example, at now 12:00:30.5 a key frame received at 12:00:28 starts the file at
        // 12:00:28; one received at 11:59:58 is clamped to 12:00:00 by the max below.
        if (!stream.empty() && stream.front().key) start = std::min(start, stream.front().received);
      }
      start = std::max(start, FromLocalStamp(minuteStart));
    }
    // A failed open also finishes the previous file, because no new file exists for its streams to
    // move into.
    if (!OpenFile(start, kind, tracks)) {
      failedMinute_ = minute;
      Finish(previous_);
      return;
    }
    fileMinute_ = minute;
    fileKind_ = kind;
  }
  std::string error;
  // A write failure closes the file, reports only the first failure of a run, and blocks new files
  // for the rest of the minute.
  if (!WriteAll(now, jpegs, packets, error)) {
    const std::string path = writer_->path();
    Close();
    if (!failing_) Report("icoECannot write the recording " + path + ": " + error);
    failing_ = true;
    failedMinute_ = minute;
  }
}

// Writes this tick's stream packets, then the JPEG frame at now, then finishes the previous file
// once every stream has moved.
bool RecordingEngine::WriteAll(std::chrono::system_clock::time_point now,
                               const std::vector<std::string>& jpegs,
                               const std::vector<std::vector<StreamPacket>>& packets,
                               std::string& error) {
  // The packets arrived before this moment, so they go first.
  for (size_t track = 0; track < packets.size(); ++track) {
    for (const StreamPacket& packet : packets[track]) {
      // A packet goes to the previous file only while its track has not started in the new writer
      // and it is not a key frame; the first key packet starts the track in the new file, and all
      // later packets follow it there.
      MinuteFileWriter& into =
          previous_ && previous_->isOpen() && !writer_->started(track) && !packet.key ? *previous_
                                                                                      : *writer_;
      if (!into.WritePacket(track, packet, error)) return false;
    }
  }
  // All JPEG pictures of this tick go in as one frame stamped now.
  if (!jpegs.empty() && !writer_->Write(now, jpegs, error)) return false;
  if (previous_ && previous_->isOpen()) {
    bool moved = true;
    for (size_t track = 0; track < packets.size(); ++track) {
      // A track that carries packets but has not yet started in the new writer keeps the previous
      // file open.
      if (writer_->tracks()[track].packets() && !writer_->started(track)) moved = false;
    }
    if (moved) Finish(previous_);
  }
  return true;
}

// Picks the first free name for the start second and opens the writer there; it sets or clears
// failing_ so that failures are reported once and recovery is logged once.
bool RecordingEngine::OpenFile(std::chrono::system_clock::time_point now, int kind,
                               const std::vector<RecordedTrack>& tracks) {
  std::string error;
  const LocalStamp stamp = ToLocalStamp(now);
  std::string name;
  for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
    name = FormatRecordingFileName(stamp, kind, sequence);
    // A name taken by a file or a link goes to the next number; a link is never followed.
    struct stat info {};
    // A name that lstat cannot find ends the search and is used; a taken name, even a link, goes
    // on to the next sequence.
    if (lstat((folder_ + name).c_str(), &info) != 0) break;
    // A non-regular file at a recording's name is logged, but not while recording is already
    // failing.
    if (!S_ISREG(info.st_mode) && log_ && !failing_) {
      log_->Write("Left " + folder_ + name +
                  " alone: " + (S_ISLNK(info.st_mode) ? "a symbolic link" : "not a regular file") +
                  " has the name of a recording");
    }
  }
  if (!MakeRecordFolder(folder_, error) || !writer_->Open(folder_ + name, now, tracks, error)) {
    // Only the first failure of a run reaches the problem listener.
    if (!failing_) Report("icoECannot record into " + folder_ + ": " + error);
    failing_ = true;
    return false;
  }
  if (failing_ && log_) log_->Write("Recording into " + folder_ + " works again");
  failing_ = false;
  std::lock_guard lock(mutex_);
  // Under the lock because ActiveFile reads it from other threads.
  activeName_ = name;
  return true;
}

// Closes an open writer, removes its file when it holds neither frames nor packets, and otherwise
// logs its counts.
void RecordingEngine::Finish(std::unique_ptr<MinuteFileWriter>& writer) {
  if (!writer || !writer->isOpen()) return;
  const std::string path = writer->path();
  // The counts are read before Close, as the log line needs them afterwards.
  const uint32_t frames = writer->frames();
  const uint32_t packets = writer->packets();
  std::string error;
  if (!writer->Close(error) && log_) log_->Write("Cannot finish " + path + ": " + error);
  if (frames == 0 && packets == 0) {
    // Opened for streams that never sent a key frame: nothing to keep.
    writer->RemoveFile();
    return;
  }
  if (log_) {
    log_->Write("Recorded " + std::to_string(frames) + " frames" +
                (packets ? " and " + std::to_string(packets) + " stream packets" : std::string()) +
                " into " + path);
  }
}

// Writes each held packet into its track, finishes the previous file, then finishes the current
// one and clears the active name.
void RecordingEngine::Close() {
  // The packets kept back end their files' streams.
  for (std::optional<StreamPacket>& held : held_) {
    if (!held) continue;
    // The slot is the held packet's index in held_ plus one.
    const int slot = static_cast<int>(&held - held_.data()) + 1;
    // The rest of the picture may be waiting in the queue.
    StreamTrack stream;
    std::vector<StreamPacket> rest;
    if (packets_ && packets_->Take(slot, stream, rest)) {
      for (const StreamPacket& packet : rest) {
        // Only queued parts with a dts no later than the held packet's belong to its picture; the
        // first later packet ends the scan.
        if (packet.dts > held->dts) break;
        held->bytes += packet.bytes;
      }
    }
    const std::vector<RecordedTrack>& tracks = writer_->tracks();
    for (size_t track = 0; writer_->isOpen() && track < tracks.size(); ++track) {
      if (tracks[track].packets() &&
          tracks[track].slot == static_cast<int>(&held - held_.data()) + 1) {
        MinuteFileWriter& into =
            previous_ && previous_->isOpen() && !writer_->started(track) && !held->key ? *previous_
                                                                                       : *writer_;
        std::string error;
        // A write error here is ignored, because the files are being closed anyway.
        into.WritePacket(track, *held, error);
      }
    }
    held.reset();
  }
  Finish(previous_);
  previous_.reset();
  // Without an open writer there is nothing to finish, and activeName_ is left as it is.
  if (!writer_->isOpen()) return;
  Finish(writer_);
  std::lock_guard lock(mutex_);
  activeName_.clear();
}

}  // namespace orvane
