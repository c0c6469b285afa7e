/*
 * Writes Matroska recording files. Open creates a muxer stamped with the start time and adds one
 * stream per track, each with a millisecond time base. A JPEG track becomes MJPEG; a stream track
 * gets its codec and extra data. Each stream is tagged with title, SLOT and, for coded streams,
 * STREAM. Open then creates the file new and writes the header. Write stores one JPEG per JPEG
 * track at a shared, strictly rising time. WritePacket maps a stream's own times onto file
 * milliseconds through a per-track Anchor. Close writes the trailer and frees the muxer, and the
 * destructor calls it.
 */
#include "recording/minute_file_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "media/file_output.h"
#include "media/media_support.h"
#include "platform/private_file.h"
#include "platform/shared_folder.h"

namespace orvane {

namespace {

// ISO 8601 in UTC with microseconds, the form of a container's creation time.
std::string CreationTime(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // The fraction is the remainder of the microsecond count, printed as six digits.
  const auto us = duration_cast<microseconds>(when.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(us / 1'000'000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(us % 1'000'000));
  return text;
}

// A stream whose times stray this far from the moments its key frames arrive was restarted or
// its clock jumped; it is placed on the file's time line afresh.
constexpr int64_t kMaxStrayMilliseconds = 5000;

}  // namespace

RecordedTrack TrackOfStream(const StreamTrack& stream) {
  RecordedTrack track;
  track.slot = stream.slot;
  track.camera = stream.camera;
  track.width = stream.width;
  track.height = stream.height;
  track.codecId = stream.codecId;
  track.extradata = stream.extradata;
  track.timeBaseNum = stream.timeBaseNum;
  track.timeBaseDen = stream.timeBaseDen;
  return track;
}

// Finishes any open file normally; a failure here cannot be reported and is dropped.
MinuteFileWriter::~MinuteFileWriter() {
  std::string ignored;
  Close(ignored);
}

// Closes the output and frees the muxer without writing a trailer; the caller decides whether to
// remove the file.
void MinuteFileWriter::Abandon() {
  if (!context_) return;
  CloseFileOutput(context_);
  avformat_free_context(context_);
  context_ = nullptr;
}

bool MinuteFileWriter::Open(const std::string& path, std::chrono::system_clock::time_point start,
                            const std::vector<RecordedTrack>& tracks, std::string& error) {
  InitMediaLibrary();
  std::string ignored;
  // An open file is finished with its trailer before the new one starts.
  Close(ignored);
  if (tracks.empty()) {
    error = "no camera to record";
    return false;
  }
  // The format is named explicitly rather than guessed from the path.
  int result = avformat_alloc_output_context2(&context_, nullptr, "matroska", path.c_str());
  if (result < 0 || !context_) {
    context_ = nullptr;
    error = MediaErrorText(result);
    return false;
  }
  av_dict_set(&context_->metadata, "creation_time", CreationTime(start).c_str(), 0);
  for (const RecordedTrack& track : tracks) {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (!stream) {
      Abandon();
      error = "cannot add a track";
      return false;
    }
    stream->time_base = {1, 1000};
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->width = track.width;
    par->height = track.height;
    if (track.packets()) {
      par->codec_id = static_cast<AVCodecID>(track.codecId);
      if (!track.extradata.empty()) {
        // FFmpeg needs zeroed padding after extra data; av_mallocz provides the zeros.
        par->extradata = static_cast<uint8_t*>(
            av_mallocz(track.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) {
          Abandon();
          error = "out of memory";
          return false;
        }
        std::memcpy(par->extradata, track.extradata.data(), track.extradata.size());
        par->extradata_size = static_cast<int>(track.extradata.size());
      }
    } else {
      // Nominally 1000 / 200 = 5 pictures a second.
      stream->avg_frame_rate = {1000, kFrameMilliseconds};
      par->codec_id = AV_CODEC_ID_MJPEG;
      par->format = AV_PIX_FMT_YUVJ420P;
    }
    av_dict_set(&stream->metadata, "title", track.camera.c_str(), 0);
    av_dict_set(&stream->metadata, "SLOT", std::to_string(track.slot).c_str(), 0);
    // Tells readers that the track's times are the stream's, not one shared frame clock.
    if (track.packets()) av_dict_set(&stream->metadata, "STREAM", "1", 0);
  }
  // A new file: never one that is there already, nor the target of a link put at its name.
  const int fd = CreateNewFile(path, kRecordFileMode, error);
  // Records which file was made, so RemoveIfSameFile later removes only that file and nothing put
  // at the name afterwards.
  if (fd >= 0) made_ = IdentityOf(fd);
  // If the file was made but cannot be attached, it is removed. If creation failed, CreateNewFile
  // has already set the error.
  if (fd < 0 || !AttachFileOutput(context_, fd)) {
    if (fd >= 0) {
      RemoveIfSameFile(path, made_);
      error = "out of memory";
    }
    avformat_free_context(context_);
    context_ = nullptr;
    return false;
  }
  // Each finished cluster goes to the file at once rather than waiting in the output buffer.
  context_->flush_packets = 1;
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "cluster_time_limit", kClusterMilliseconds, 0);
  result = avformat_write_header(context_, &options);
  av_dict_free(&options);
  if (result < 0) {
    Abandon();
    RemoveIfSameFile(path, made_);
    error = MediaErrorText(result);
    return false;
  }
  // Pushes the header to the file at once, so even a file with no pictures yet is readable.
  avio_flush(context_->pb);
  path_ = path;
  tracks_ = tracks;
  start_ = start;
  lastPts_ = -1;
  frames_ = 0;
  packets_ = 0;
  // Each stream track waits again for a key frame in the new file.
  anchors_.assign(tracks.size(), Anchor{});
  return true;
}

bool MinuteFileWriter::Write(std::chrono::system_clock::time_point captured,
                             const std::vector<std::string>& jpegs, std::string& error) {
  // One picture is expected for each JPEG track; stream tracks take no part in Write.
  size_t jpegTracks = 0;
  for (const RecordedTrack& track : tracks_) jpegTracks += track.packets() ? 0 : 1;
  if (!context_ || jpegs.size() != jpegTracks) {
    error = "no file is open for these cameras";
    return false;
  }
  // Capture times only go forward within a file, whatever the clock does.
  int64_t pts = std::chrono::duration_cast<std::chrono::milliseconds>(captured - start_).count();
  // For example, with lastPts_ at 1000, a capture stamped 1000 or 990 ms becomes 1001.
  if (pts <= lastPts_) pts = lastPts_ + 1;
  std::unique_ptr<AVPacket, MediaPacketFreer> packet(av_packet_alloc());
  if (!packet) {
    error = "out of memory";
    return false;
  }
  size_t track = 0;
  for (const std::string& jpeg : jpegs) {
    while (tracks_[track].packets()) ++track;
    if (av_new_packet(packet.get(), static_cast<int>(jpeg.size())) < 0) {
      error = "out of memory";
      return false;
    }
    std::memcpy(packet->data, jpeg.data(), jpeg.size());
    packet->stream_index = static_cast<int>(track);
    packet->pts = packet->dts = pts;
    packet->duration = kFrameMilliseconds;
    // Every JPEG stands alone, so each is a key frame.
    packet->flags |= AV_PKT_FLAG_KEY;
    const int result = av_write_frame(context_, packet.get());
    av_packet_unref(packet.get());
    if (result < 0) {
      error = MediaErrorText(result);
      return false;
    }
    ++track;
  }
  lastPts_ = pts;
  ++frames_;
  return true;
}

bool MinuteFileWriter::WritePacket(size_t track, const StreamPacket& packet, std::string& error) {
  if (!context_ || track >= tracks_.size() || !tracks_[track].packets()) {
    error = "no file is open for this camera";
    return false;
  }
  const AVRational base{tracks_[track].timeBaseNum, tracks_[track].timeBaseDen};
  constexpr AVRational kMs{1, 1000};
  const int64_t receivedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(packet.received - start_).count();
  Anchor& anchor = anchors_[track];
  // Packets before the track's first key frame are dropped silently.
  if (!anchor.set && !packet.key) return true;
  // Maps a stream time onto file milliseconds from the anchor. With a 1/90000 base, anchor dts
  // 900000 at fileMs 3000 and t = 909000, the result is 3000 + 100 = 3100.
  auto fileTime = [&](int64_t t) {
    return anchor.fileMs + av_rescale_q(t - anchor.dts, base, kMs);
  };
  // The anchor is set at the first key frame. It is reset at any key frame whose mapped time is
  // more than 5000 ms from its arrival.
  if (!anchor.set ||
      (packet.key && std::abs(fileTime(packet.dts) - receivedMs) > kMaxStrayMilliseconds)) {
    anchor.set = true;
    // The new anchor sits at the arrival time, but never before 0 or at or before the last written
    // dts. With lastDts 8000 and arrival 7000, it becomes 8001.
    anchor.fileMs = std::max<int64_t>({receivedMs, 0, anchor.lastDts + 1});
    anchor.dts = packet.dts;
  }
  // Times only go forward within a track, and a picture is never shown before it is decoded.
  const int64_t dts = std::max(fileTime(packet.dts), anchor.lastDts + 1);
  const int64_t pts = std::max(fileTime(packet.pts), dts);
  std::unique_ptr<AVPacket, MediaPacketFreer> out(av_packet_alloc());
  if (!out || av_new_packet(out.get(), static_cast<int>(packet.bytes.size())) < 0) {
    error = "out of memory";
    return false;
  }
  std::memcpy(out->data, packet.bytes.data(), packet.bytes.size());
  out->stream_index = static_cast<int>(track);
  out->dts = dts;
  out->pts = pts;
  // Duration converted from stream ticks to milliseconds.
  out->duration = av_rescale_q(packet.duration, base, kMs);
  if (packet.key) out->flags |= AV_PKT_FLAG_KEY;
  const int result = av_write_frame(context_, out.get());
  if (result < 0) {
    error = MediaErrorText(result);
    return false;
  }
  // Only a packet actually written advances the track's last time.
  anchor.lastDts = dts;
  ++packets_;
  return true;
}

bool MinuteFileWriter::Close(std::string& error) {
  if (!context_) return true;
  int result = av_write_trailer(context_);
  const int closed = CloseFileOutput(context_);
  // A trailer error takes precedence over a close error. The muxer is freed either way, so isOpen
  // is false afterwards.
  if (result >= 0) result = closed;
  avformat_free_context(context_);
  context_ = nullptr;
  if (result < 0) {
    error = MediaErrorText(result);
    return false;
  }
  return true;
}

}  // namespace orvane
