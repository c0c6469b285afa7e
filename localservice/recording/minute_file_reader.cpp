/*
 * Opens one recording file, learns the time of every frame of its reference track, and hands out
 * the JPEG pictures of chosen slots at any of those times. Open maps each MJPEG, H.264 or H.265
 * stream to a slot, takes the start time from the container's creation time when it parses, and
 * then builds the frame list. A streamed file is indexed by IndexStreams, which also gathers each
 * slot's key frame times. Any other file uses the seek index, or failing that a full read.
 * ReadPictures either copies MJPEG packets stamped with exactly the requested time, reusing the
 * demuxer position when the request is the next frame, or passes to ReadStreamPictures. That keeps
 * one lazily opened StreamTrackReader per slot, each with its own demuxer and decoder.
 */
#include "recording/minute_file_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/parseutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>

#include "media/jpeg_tile_encoder.h"
#include "media/rgb_frame.h"
#include "recording/recording_names.h"

namespace orvane {

namespace {

constexpr AVRational kMilliseconds{1, 1000};
// A file holds a minute; a frame time (after the file's start) outside a day is damage, and
// dropping it keeps every frame's moment within the clock's range.
constexpr int64_t kMaxFrameMilliseconds = 24 * 3600 * 1000;

// Appends only times from 0 to a day inclusive; for example -5 or 90,000,000 ms are dropped.
void KeepFrameTime(std::vector<int64_t>& times, int64_t milliseconds) {
  if (milliseconds >= 0 && milliseconds <= kMaxFrameMilliseconds) times.push_back(milliseconds);
}

// Codecs whose pictures must be decoded and re-encoded; MJPEG packets are already JPEGs.
bool IsStreamCodec(AVCodecID id) {
  return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC;
}

// Reading on from the previous picture of a JPEG stream instead of seeking, up to this far ahead.
constexpr int64_t kReadOnMilliseconds = 2000;
// Quality handed to each track's encoder when a decoded picture is made into a JPEG.
constexpr int kStreamJpegQuality = 85;

}  // namespace

// One camera of a file with coded streams, read with a demuxer of its own so that its position
// and decoder state are its own: the latest picture at or before the time last read to, and the
// first one after it, held back for the next read.
struct MinuteFileReader::StreamTrackReader {
  // Index of this track in its own demuxer; -1 until Open succeeds.
  int stream = -1;
  bool decoded = false;  // H.264/H.265; MJPEG packets are handed on as they are
  std::unique_ptr<AVFormatContext, MediaInputCloser> input;
  std::unique_ptr<AVCodecContext, MediaCodecCloser> decoder;
  std::unique_ptr<AVPacket, MediaPacketFreer> packet{av_packet_alloc()};
  std::unique_ptr<AVFrame, MediaFrameFreer> frame{av_frame_alloc()};
  // The decoded picture at or before `at`; pending holds the first one after it.
  std::unique_ptr<AVFrame, MediaFrameFreer> current{av_frame_alloc()};
  std::unique_ptr<AVFrame, MediaFrameFreer> pending{av_frame_alloc()};
  std::string currentJpeg;
  std::string pendingJpeg;
  // Times in milliseconds of current and pending; -1 means the slot holds nothing.
  int64_t currentAt = -1;
  int64_t pendingAt = -1;
  int64_t at = -1;  // the time last read to; -1 when the position is unknown
  // After a reset, packets are dropped until a key frame, so decoding never starts mid-group.
  bool waitKey = true;
  // flushed: the end-of-stream null packet has been sent; ended: no further picture will come.
  bool flushed = false;
  bool ended = false;
  SwsContext* scaler = nullptr;
  RgbFrame rgb;
  JpegTileEncoder encoder{kStreamJpegQuality};
  std::string converted;
  // Time of the picture last encoded into `converted`, so repeated requests reuse it.
  int64_t convertedAt = -1;

  ~StreamTrackReader() { sws_freeContext(scaler); }

  // Opens a separate demuxer on the same path and discards every other stream, so av_read_frame
  // returns only this track's packets. An MJPEG track needs no decoder.
  bool Open(const std::string& path, int index) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return false;
    input.reset(context);
    // An index past the file's streams fails; the caller then drops the reader.
    if (index >= static_cast<int>(context->nb_streams)) return false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      context->streams[i]->discard =
          static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    stream = index;
    const AVCodecParameters* par = context->streams[index]->codecpar;
    decoded = IsStreamCodec(par->codec_id);
    if (!decoded) return packet && frame;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), par) < 0) return false;
    // Slices only: frame threads would hold pictures back.
    decoder->thread_type = FF_THREAD_SLICE;
    decoder->thread_count = 2;
    // Frames carry the packets' timestamps in this stream's time base, which Milliseconds
    // converts.
    decoder->pkt_timebase = context->streams[index]->time_base;
    return avcodec_open2(decoder.get(), codec, nullptr) >= 0 && packet && frame && current &&
           pending;
  }

  // Stream ticks to milliseconds; for example, with a 1/90000 base, 180000 becomes 2000.
  int64_t Milliseconds(int64_t t) const {
    return av_rescale_q(t, input->streams[stream]->time_base, kMilliseconds);
  }

  // Drops all decoded and held pictures before a seek, so nothing from the old position survives;
  // `at` and the conversion cache are left to the caller.
  void Reset() {
    if (decoder) avcodec_flush_buffers(decoder.get());
    av_frame_unref(current.get());
    av_frame_unref(pending.get());
    currentJpeg.clear();
    pendingJpeg.clear();
    currentAt = pendingAt = -1;
    waitKey = true;
    flushed = ended = false;
  }

  // Moves to the latest picture at or before `target`; keys: the track's key frame times.
  void ReadTo(int64_t target, const std::vector<int64_t>& keys) {
    // The first key frame strictly after the time last read to.
    const auto keyAfter = std::upper_bound(keys.begin(), keys.end(), at);
    // Reading on is allowed when the position is known and the target is not behind it. For a
    // decoded track no key frame may lie in (at, target]. With keys {0, 2000, 4000} and at 1500,
    // target 1800 reads on, while target 2500 seeks to 2000 and skips decoding 1500–2000. An MJPEG
    // track reads on up to 2000 ms ahead.
    const bool onward = at >= 0 && target >= at &&
                        (decoded ? keyAfter == keys.end() || *keyAfter > target
                                 : target - at <= kReadOnMilliseconds);
    // The seek path: state is cleared and `at` stays -1 if it returns early, so the next call
    // seeks again.
    if (!onward) {
      Reset();
      at = -1;
      const auto key = std::upper_bound(keys.begin(), keys.end(), target);
      // No key frame at or before the target, so current stays empty and Picture returns nothing.
      if (key == keys.begin()) return;  // the camera's first picture comes later
      // The last key time at or before the target, converted back to stream ticks; the backward
      // seek lands on that key frame.
      const int64_t seekTo =
          av_rescale_q(*(key - 1), kMilliseconds, input->streams[stream]->time_base);
      if (av_seek_frame(input.get(), stream, seekTo, AVSEEK_FLAG_BACKWARD) < 0) return;
    }
    at = target;
    // A picture held back by the previous read that is now due becomes the current one.
    if (pendingAt >= 0 && pendingAt <= target) {
      std::swap(current, pending);
      std::swap(currentJpeg, pendingJpeg);
      currentAt = pendingAt;
      av_frame_unref(pending.get());
      pendingJpeg.clear();
      pendingAt = -1;
    }
    // Reads until a picture later than the target turns up, because only then is current known to
    // be the latest at or before it.
    while (pendingAt < 0 && !ended) {
      if (decoded) {
        const int result = avcodec_receive_frame(decoder.get(), frame.get());
        // Each decoded frame overwrites current if it is due, or fills pending, which ends the
        // loop.
        if (result == 0) {
          const int64_t when = Milliseconds(frame->best_effort_timestamp != AV_NOPTS_VALUE
                                                ? frame->best_effort_timestamp
                                                : frame->pts);
          AVFrame* into = when <= target ? current.get() : pending.get();
          av_frame_unref(into);
          av_frame_move_ref(into, frame.get());
          (when <= target ? currentAt : pendingAt) = when;
          continue;
        }
        // EAGAIN means the decoder wants another packet; any other result, or no picture after
        // flushing, ends the track.
        if (result != AVERROR(EAGAIN) || flushed) {
          ended = true;
          break;
        }
      }
      // At end of file the decoder is flushed once with a null packet so it releases the pictures
      // it still holds; the loop then drains them.
      if (av_read_frame(input.get(), packet.get()) < 0) {
        if (decoded && !flushed) {
          avcodec_send_packet(decoder.get(), nullptr);
          flushed = true;
          continue;
        }
        ended = true;
        break;
      }
      // Only this track's packets count: from a key frame on after a reset, and never ones marked
      // corrupt.
      if (packet->stream_index == stream && (!waitKey || (packet->flags & AV_PKT_FLAG_KEY)) &&
          !(packet->flags & AV_PKT_FLAG_CORRUPT)) {
        waitKey = false;
        if (decoded) {
          // A picture that does not decode is skipped; the next key frame mends the stream.
          avcodec_send_packet(decoder.get(), packet.get());
        } else if (packet->pts != AV_NOPTS_VALUE) {
          const int64_t when = Milliseconds(packet->pts);
          std::string& into = when <= target ? currentJpeg : pendingJpeg;
          into.assign(reinterpret_cast<const char*>(packet->data),
                      static_cast<size_t>(packet->size));
          (when <= target ? currentAt : pendingAt) = when;
        }
      }
      // The packet is reused for every read, so its data must be released each time round.
      av_packet_unref(packet.get());
    }
  }

  // The current picture as a JPEG, empty when there is none.
  std::string Picture() {
    // Nothing at or before the last target, as before the camera's first picture.
    if (currentAt < 0) return {};
    if (!decoded) return currentJpeg;
    // The same frame asked for again skips scaling and encoding; an empty result from a failed
    // encode is retried.
    if (convertedAt == currentAt && !converted.empty()) return converted;
    const AVFrame* source = current.get();
    if (source->width <= 0 || source->height <= 0) return {};
    // Reused while the source size and format stay the same. Any size is stretched to 320 x 240
    // RGB24 without keeping the aspect ratio.
    scaler = sws_getCachedContext(scaler, source->width, source->height,
                                  static_cast<AVPixelFormat>(source->format), kStreamPictureWidth,
                                  kStreamPictureHeight, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                  nullptr, nullptr);
    if (!scaler) return {};
    rgb.Resize(kStreamPictureWidth, kStreamPictureHeight);
    uint8_t* planes[4] = {rgb.pixels.data(), nullptr, nullptr, nullptr};
    // Rows are packed tightly at 3 bytes per pixel, matching RgbFrame's buffer.
    const int strides[4] = {kStreamPictureWidth * 3, 0, 0, 0};
    sws_scale(scaler, source->data, source->linesize, 0, source->height, planes, strides);
    converted.clear();
    if (!encoder.EncodeWhole(rgb, converted)) return {};
    // The cache time is set only after a successful encode.
    convertedAt = currentAt;
    return converted;
  }
};

// Defined here because StreamTrackReader is complete only in this file, and unique_ptr needs the
// full type to destroy it.
MinuteFileReader::MinuteFileReader() = default;
MinuteFileReader::~MinuteFileReader() = default;
MinuteFileReader::MinuteFileReader(MinuteFileReader&&) noexcept = default;
MinuteFileReader& MinuteFileReader::operator=(MinuteFileReader&&) noexcept = default;

// Clears every piece of state first so a reader can be reopened on another file. On any failure
// context_ is empty, and ReadPictures then returns false.
bool MinuteFileReader::Open(const std::string& path,
                            std::chrono::system_clock::time_point fallbackStart,
                            std::string& error) {
  InitMediaLibrary();
  context_.reset();
  frameTimes_.clear();
  streamOfSlot_.fill(-1);
  reference_ = -1;
  positionedAfter_ = -1;
  streamed_ = false;
  // The old readers held demuxers on the previous path.
  for (auto& reader : streamReaders_) reader.reset();
  for (auto& keys : keyTimes_) keys.clear();
  path_ = path;
  AVFormatContext* context = nullptr;
  const int result = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = MediaErrorText(result);
    return false;
  }
  context_.reset(context);

  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    const AVCodecID codec = stream->codecpar->codec_id;
    if (codec != AV_CODEC_ID_MJPEG && !IsStreamCodec(codec)) continue;
    const AVDictionaryEntry* slotTag = av_dict_get(stream->metadata, "SLOT", nullptr, 0);
    // The SLOT tag gives the slot; without one, the stream's position plus one is used (stream 0
    // is slot 1). A non-numeric tag yields 0 and is skipped.
    const int slot = slotTag ? std::atoi(slotTag->value) : static_cast<int>(i) + 1;
    // Out-of-range slots are skipped, and for a repeated slot the first stream keeps it.
    if (slot < 1 || slot > kSlots || streamOfSlot_[slot - 1] >= 0) continue;
    streamOfSlot_[slot - 1] = static_cast<int>(i);
    const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0);
    cameraOfSlot_[slot - 1] = title ? title->value : "";
    // The file counts as streamed if any mapped stream is H.264/H.265 or carries the STREAM tag.
    if (IsStreamCodec(codec) || av_dict_get(stream->metadata, "STREAM", nullptr, 0))
      streamed_ = true;
    // The lowest mapped stream index becomes the reference whose packet times are the frames.
    if (reference_ < 0 || static_cast<int>(i) < reference_) reference_ = static_cast<int>(i);
  }
  if (reference_ < 0) {
    error = "no camera pictures in the file";
    context_.reset();
    return false;
  }

  start_ = fallbackStart;
  // The fallback start is replaced only when creation_time parses and lies within
  // ±kClockRangeMicroseconds.
  if (const AVDictionaryEntry* created =
          av_dict_get(context->metadata, "creation_time", nullptr, 0)) {
    int64_t us = 0;
    if (av_parse_time(&us, created->value, 0) == 0 && us >= -kClockRangeMicroseconds &&
        us <= kClockRangeMicroseconds) {
      start_ = std::chrono::system_clock::time_point(std::chrono::microseconds(us));
    }
  }

  // A closed file knows its duration and carries an index of every frame.
  const bool indexed = streamed_ ? IndexStreams() : context->duration > 0 && IndexFromFile();
  if (!indexed && (streamed_ || !IndexByReading())) {
    error = "no readable frame";
    context_.reset();
    return false;
  }
  return true;
}

// Copies the reference stream's index entries into frameTimes_ as milliseconds, filtered, sorted
// and deduplicated.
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
  // Sorted and unique, so upper_bound in ReadPictures finds the next distinct frame time.
  std::sort(frameTimes_.begin(), frameTimes_.end());
  frameTimes_.erase(std::unique(frameTimes_.begin(), frameTimes_.end()), frameTimes_.end());
  return !frameTimes_.empty();
}

// Reads the whole file with every other stream discarded, stopping at the first read error. A
// truncated file therefore keeps the frames before the cut.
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
  // Every stream is readable again, because ReadPictures needs the packets of all tracks.
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    context_->streams[i]->discard = AVDISCARD_DEFAULT;
  }
  std::sort(frameTimes_.begin(), frameTimes_.end());
  frameTimes_.erase(std::unique(frameTimes_.begin(), frameTimes_.end()), frameTimes_.end());
  return !frameTimes_.empty();
}

// One pass over all packets: the reference stream's times become the frames, and each mapped
// slot's key packets become its key times.
bool MinuteFileReader::IndexStreams() {
  std::unique_ptr<AVPacket, MediaPacketFreer> packet(av_packet_alloc());
  while (packet && av_read_frame(context_.get(), packet.get()) >= 0) {
    const int index = packet->stream_index;
    int slot = -1;
    // Finds the slot of this stream; -1 for a stream that was not mapped.
    for (int s = 0; s < kSlots; ++s) {
      if (streamOfSlot_[s] == index) slot = s;
    }
    if (slot >= 0 && packet->pts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_CORRUPT)) {
      const int64_t at =
          av_rescale_q(packet->pts, context_->streams[index]->time_base, kMilliseconds);
      if (index == reference_) KeepFrameTime(frameTimes_, at);
      if (packet->flags & AV_PKT_FLAG_KEY) KeepFrameTime(keyTimes_[slot], at);
    }
    av_packet_unref(packet.get());
  }
  // Key times are only sorted; repeated values do not disturb the upper_bound searches in ReadTo.
  for (auto& keys : keyTimes_) std::sort(keys.begin(), keys.end());
  std::sort(frameTimes_.begin(), frameTimes_.end());
  frameTimes_.erase(std::unique(frameTimes_.begin(), frameTimes_.end()), frameTimes_.end());
  return !frameTimes_.empty();
}

// Each wanted, mapped slot gets a reader opened on first use. One that fails to open is dropped
// and tried again on the next call. True when any slot yields a picture.
bool MinuteFileReader::ReadStreamPictures(int64_t milliseconds, unsigned mask,
                                          std::array<std::string, kSlots>& jpegs) {
  bool any = false;
  for (int s = 0; s < kSlots; ++s) {
    if (!(mask & (1u << s)) || streamOfSlot_[s] < 0) continue;
    std::unique_ptr<StreamTrackReader>& reader = streamReaders_[s];
    if (!reader) {
      reader = std::make_unique<StreamTrackReader>();
      if (!reader->Open(path_, streamOfSlot_[s])) {
        reader.reset();
        continue;
      }
    }
    reader->ReadTo(milliseconds, keyTimes_[s]);
    jpegs[s] = reader->Picture();
    any = any || !jpegs[s].empty();
  }
  return any;
}

// For example, slots 1 and 3 give 0b101, that is 5.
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

// All outputs are cleared first, so any slot not found stays empty.
bool MinuteFileReader::ReadPictures(int64_t milliseconds, unsigned mask,
                                    std::array<std::string, kSlots>& jpegs) {
  for (std::string& jpeg : jpegs) jpeg.clear();
  if (!context_) return false;
  if (streamed_) return ReadStreamPictures(milliseconds, mask, jpegs);
  AVStream* reference = context_->streams[reference_];
  const int64_t target = av_rescale_q(milliseconds, kMilliseconds, reference->time_base);
  // Counts the requested slots the file actually has. None means success with nothing to read.
  int wanted = 0;
  for (int s = 0; s < kSlots; ++s) {
    if ((mask & (1u << s)) && streamOfSlot_[s] >= 0) ++wanted;
  }
  if (wanted == 0) return true;

  // Reading on from the previous frame saves a seek while playing forwards one frame at a time.
  bool onward = false;
  // Reading on is valid only when the previous call found all its pictures at time p and this
  // request is the frame right after p. With frames {0, 200, 400} and p = 200, a request for 400
  // reads on; 200 or 0 seeks.
  if (positionedAfter_ >= 0) {
    const auto next = std::upper_bound(frameTimes_.begin(), frameTimes_.end(), positionedAfter_);
    onward = next != frameTimes_.end() && *next == milliseconds;
  }
  if (!onward) {
    // Seeks the reference stream back to the key frame at or before the target.
    if (av_seek_frame(context_.get(), reference_, target, AVSEEK_FLAG_BACKWARD) < 0) {
      positionedAfter_ = -1;
      return false;
    }
  }
  // The position stays unknown until this read has found every wanted picture.
  positionedAfter_ = -1;
  std::unique_ptr<AVPacket, MediaPacketFreer> packet(av_packet_alloc());
  if (!packet) return false;
  // Caps the packets read at 8 per stream plus 8 (40 for 4 streams), so a frame missing from some
  // track does not read through the rest of the file.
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
      // Only a packet stamped with exactly the requested time is taken, and only the first one per
      // slot.
      if (streamOfSlot_[s] == packet->stream_index && (mask & (1u << s)) && at == milliseconds &&
          jpegs[s].empty()) {
        jpegs[s].assign(reinterpret_cast<const char*>(packet->data),
                        static_cast<size_t>(packet->size));
        ++found;
      }
    }
    // A packet later than the request means its frame is over. Packets without a pts never stop
    // the loop.
    passed = at != AV_NOPTS_VALUE && at > milliseconds;
    av_packet_unref(packet.get());
  }
  // The loop ends as soon as all wanted pictures are found, before any packet of the next frame is
  // consumed; that is what lets the next call read on.
  if (found == wanted) positionedAfter_ = milliseconds;
  return found > 0;
}

}  // namespace orvane
