#include "recording/minute_file_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/parseutils.h>
}

#include <algorithm>
#include <cstdlib>

#include "recording/recording_names.h"

namespace orvane {

namespace {

constexpr AVRational kMilliseconds{1, 1000};
// A file holds a minute; a frame time (after the file's start) outside a day is damage, and
// dropping it keeps every frame's moment within the clock's range.
constexpr int64_t kMaxFrameMilliseconds = 24 * 3600 * 1000;

void KeepFrameTime(std::vector<int64_t>& times, int64_t milliseconds) {
  if (milliseconds >= 0 && milliseconds <= kMaxFrameMilliseconds) times.push_back(milliseconds);
}

}  // namespace

bool MinuteFileReader::Open(const std::string& path,
                            std::chrono::system_clock::time_point fallbackStart,
                            std::string& error) {
  InitMediaLibrary();
  context_.reset();
  frameTimes_.clear();
  streamOfSlot_.fill(-1);
  reference_ = -1;
  positionedAfter_ = -1;
  AVFormatContext* context = nullptr;
  const int result = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = MediaErrorText(result);
    return false;
  }
  context_.reset(context);

  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (stream->codecpar->codec_id != AV_CODEC_ID_MJPEG) continue;
    const AVDictionaryEntry* slotTag = av_dict_get(stream->metadata, "SLOT", nullptr, 0);
    const int slot = slotTag ? std::atoi(slotTag->value) : static_cast<int>(i) + 1;
    if (slot < 1 || slot > kSlots || streamOfSlot_[slot - 1] >= 0) continue;
    streamOfSlot_[slot - 1] = static_cast<int>(i);
    const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0);
    cameraOfSlot_[slot - 1] = title ? title->value : "";
    if (reference_ < 0 || static_cast<int>(i) < reference_) reference_ = static_cast<int>(i);
  }
  if (reference_ < 0) {
    error = "no camera pictures in the file";
    context_.reset();
    return false;
  }

  start_ = fallbackStart;
  if (const AVDictionaryEntry* created =
          av_dict_get(context->metadata, "creation_time", nullptr, 0)) {
    int64_t us = 0;
    if (av_parse_time(&us, created->value, 0) == 0 && us >= -kClockRangeMicroseconds &&
        us <= kClockRangeMicroseconds) {
      start_ = std::chrono::system_clock::time_point(std::chrono::microseconds(us));
    }
  }

  // A closed file knows its duration and carries an index of every frame.
  const bool indexed = context->duration > 0 && IndexFromFile();
  if (!indexed && !IndexByReading()) {
    error = "no readable frame";
    context_.reset();
    return false;
  }
  return true;
}

bool MinuteFileReader::IndexFromFile() {
  AVStream* stream = context_->streams[reference_];
  // The index is read on the first seek.
  if (av_seek_frame(context_.get(), reference_, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
  const int count = avformat_index_get_entries_count(stream);
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    if (entry) {
      KeepFrameTime(frameTimes_, av_rescale_q(entry->timestamp, stream->time_base, kMilliseconds));
    }
  }
  std::sort(frameTimes_.begin(), frameTimes_.end());
  frameTimes_.erase(std::unique(frameTimes_.begin(), frameTimes_.end()), frameTimes_.end());
  return !frameTimes_.empty();
}

bool MinuteFileReader::IndexByReading() {
  frameTimes_.clear();
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    context_->streams[i]->discard =
        static_cast<int>(i) == reference_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  const AVRational base = context_->streams[reference_]->time_base;
  std::unique_ptr<AVPacket, MediaPacketFreer> packet(av_packet_alloc());
  while (packet && av_read_frame(context_.get(), packet.get()) >= 0) {
    if (packet->stream_index == reference_ && packet->pts != AV_NOPTS_VALUE &&
        !(packet->flags & AV_PKT_FLAG_CORRUPT)) {
      KeepFrameTime(frameTimes_, av_rescale_q(packet->pts, base, kMilliseconds));
    }
    av_packet_unref(packet.get());
  }
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    context_->streams[i]->discard = AVDISCARD_DEFAULT;
  }
  std::sort(frameTimes_.begin(), frameTimes_.end());
  frameTimes_.erase(std::unique(frameTimes_.begin(), frameTimes_.end()), frameTimes_.end());
  return !frameTimes_.empty();
}

unsigned MinuteFileReader::slotMask() const {
  unsigned mask = 0;
  for (int s = 0; s < kSlots; ++s) {
    if (streamOfSlot_[s] >= 0) mask |= 1u << s;
  }
  return mask;
}

std::string MinuteFileReader::CameraName(int slot) const {
  return slot >= 1 && slot <= kSlots ? cameraOfSlot_[slot - 1] : std::string();
}

bool MinuteFileReader::ReadPictures(int64_t milliseconds, unsigned mask,
                                    std::array<std::string, kSlots>& jpegs) {
  for (std::string& jpeg : jpegs) jpeg.clear();
  if (!context_) return false;
  AVStream* reference = context_->streams[reference_];
  const int64_t target = av_rescale_q(milliseconds, kMilliseconds, reference->time_base);
  int wanted = 0;
  for (int s = 0; s < kSlots; ++s) {
    if ((mask & (1u << s)) && streamOfSlot_[s] >= 0) ++wanted;
  }
  if (wanted == 0) return true;

  // Reading on from the previous frame saves a seek while playing forwards one frame at a time.
  bool onward = false;
  if (positionedAfter_ >= 0) {
    const auto next = std::upper_bound(frameTimes_.begin(), frameTimes_.end(), positionedAfter_);
    onward = next != frameTimes_.end() && *next == milliseconds;
  }
  if (!onward) {
    if (av_seek_frame(context_.get(), reference_, target, AVSEEK_FLAG_BACKWARD) < 0) {
      positionedAfter_ = -1;
      return false;
    }
  }
  positionedAfter_ = -1;
  std::unique_ptr<AVPacket, MediaPacketFreer> packet(av_packet_alloc());
  if (!packet) return false;
  const int limit = 8 * static_cast<int>(context_->nb_streams) + 8;
  int found = 0;
  bool passed = false;
  for (int read = 0; read < limit && found < wanted && !passed; ++read) {
    if (av_read_frame(context_.get(), packet.get()) < 0) break;
    const int64_t at =
        packet->pts == AV_NOPTS_VALUE
            ? AV_NOPTS_VALUE
            : av_rescale_q(packet->pts, context_->streams[packet->stream_index]->time_base,
                           kMilliseconds);
    for (int s = 0; s < kSlots; ++s) {
      if (streamOfSlot_[s] == packet->stream_index && (mask & (1u << s)) && at == milliseconds &&
          jpegs[s].empty()) {
        jpegs[s].assign(reinterpret_cast<const char*>(packet->data),
                        static_cast<size_t>(packet->size));
        ++found;
      }
    }
    passed = at != AV_NOPTS_VALUE && at > milliseconds;
    av_packet_unref(packet.get());
  }
  if (found == wanted) positionedAfter_ = milliseconds;
  return found > 0;
}

}  // namespace orvane
