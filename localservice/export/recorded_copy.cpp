/*
 * Copies one camera's H.264 packets from recording files into an AVI without re-encoding.
 * OpenTrack finds the track whose SLOT metadata names the camera and makes the demuxer drop the
 * others. PlanRecordedCopy reads every such packet once to check codec and size, count pictures
 * and bytes, and derive one frame rate. CopyRecordedToAvi reads them again, passes them through
 * the h264_mp4toannexb filter and writes them with the plan's size and rate, so the plan must come
 * from the same file list and slot.
 */
#include "export/recorded_copy.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "media/file_output.h"
#include "media/media_support.h"

namespace orvane {

namespace {

// av_bsf_free takes the pointer's address, so the deleter passes that of its own copy.
struct FilterFreer {
  void operator()(AVBSFContext* filter) const { av_bsf_free(&filter); }
};

// Ends the file output attached to the context before freeing the context itself.
struct OutputCloser {
  void operator()(AVFormatContext* output) const {
    CloseFileOutput(output);
    avformat_free_context(output);
  }
};

// The file opened with the index of the slot's track, or -1 when the file has no such camera.
int OpenTrack(const StoredRecording& file, int slot,
              std::unique_ptr<AVFormatContext, MediaInputCloser>& input) {
  AVFormatContext* context = nullptr;
  // A file that cannot be opened counts as one without the camera.
  if (avformat_open_input(&context, file.path.c_str(), nullptr, nullptr) < 0) return -1;
  input.reset(context);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVDictionaryEntry* tag = av_dict_get(context->streams[i]->metadata, "SLOT", nullptr, 0);
    if (tag && std::atoi(tag->value) == slot) {
      // Every other stream is set to AVDISCARD_ALL, so av_read_frame need not return its packets.
      context->streams[i]->discard = AVDISCARD_DEFAULT;
      for (unsigned j = 0; j < context->nb_streams; ++j) {
        if (j != i) context->streams[j]->discard = AVDISCARD_ALL;
      }
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

bool PlanRecordedCopy(const std::vector<StoredRecording>& files, int slot, RecordedCopyPlan& plan,
                      std::string& error) {
  InitMediaLibrary();
  plan = RecordedCopyPlan{};
  int64_t first = -1;
  int64_t last = -1;
  std::unique_ptr<AVPacket, MediaPacketFreer> packet(av_packet_alloc());
  if (!packet) {
    error = "out of memory";
    return false;
  }
  for (const StoredRecording& file : files) {
    std::unique_ptr<AVFormatContext, MediaInputCloser> input;
    const int index = OpenTrack(file, slot, input);
    if (index < 0) continue;
    const AVStream* stream = input->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_id != AV_CODEC_ID_H264) {
      error = "the camera was not recorded as H.264 in " + file.name;
      return false;
    }
    // A width of 0 marks that no file with the track has been seen yet; the first one sets the
    // size that every later one must match.
    if (plan.width == 0) {
      plan.width = par->width;
      plan.height = par->height;
    } else if (par->width != plan.width || par->height != plan.height) {
      error = "the camera's picture size changes in " + file.name;
      return false;
    }
    const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(
                           FromLocalStamp(file.parsed.start).time_since_epoch())
                           .count();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
      if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE) {
        // Each packet's time is the file's start in milliseconds since the epoch plus its pts in
        // milliseconds, so times from different files fall on one line.
        const int64_t at = start + av_rescale_q(packet->pts, stream->time_base, {1, 1000});
        if (first < 0) first = at;
        last = std::max(last, at);
        ++plan.pictures;
        plan.bytes += static_cast<uint64_t>(packet->size);
      }
      av_packet_unref(packet.get());
    }
  }
  if (plan.pictures == 0) {
    error = "the camera has no recorded pictures";
    return false;
  }
  // AVI has one rate for the whole video: the pictures over their span, rounded.
  const double seconds = (last - first) / 1000.0;
  // For example, 1501 pictures whose times span 60 s give lround(1500 / 60) = 25. A single
  // picture, or pictures that all share one time, give 1.
  plan.framesPerSecond =
      plan.pictures > 1 && seconds > 0
          ? std::max(1, static_cast<int>(std::lround((plan.pictures - 1) / seconds)))
          : 1;
  return true;
}

bool CopyRecordedToAvi(const std::vector<StoredRecording>& files, int slot,
                       const RecordedCopyPlan& plan, int fd,
                       const std::function<bool(uint32_t)>& step, std::string& error) {
  InitMediaLibrary();
  AVFormatContext* raw = nullptr;
  int result = avformat_alloc_output_context2(&raw, nullptr, "avi", nullptr);
  if (result < 0 || !raw) {
    // The descriptor is owned from the call on, so it is closed on this failure too; after
    // AttachFileOutput, the output's deleter deals with it.
    close(fd);
    error = MediaErrorText(result);
    return false;
  }
  std::unique_ptr<AVFormatContext, OutputCloser> output(raw);
  if (!AttachFileOutput(output.get(), fd)) {
    error = "out of memory";
    return false;
  }
  AVStream* out = avformat_new_stream(output.get(), nullptr);
  std::unique_ptr<AVPacket, MediaPacketFreer> packet(av_packet_alloc());
  if (!out || !packet) {
    error = "out of memory";
    return false;
  }
  out->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  out->codecpar->codec_id = AV_CODEC_ID_H264;
  out->codecpar->codec_tag = MKTAG('H', '2', '6', '4');
  out->codecpar->width = plan.width;
  out->codecpar->height = plan.height;
  // With a time base of one picture, each packet's pts below is simply its index.
  out->time_base = {1, plan.framesPerSecond};
  out->avg_frame_rate = {plan.framesPerSecond, 1};
  result = avformat_write_header(output.get(), nullptr);
  if (result < 0) {
    error = MediaErrorText(result);
    return false;
  }

  uint32_t copied = 0;
  for (const StoredRecording& file : files) {
    std::unique_ptr<AVFormatContext, MediaInputCloser> input;
    const int index = OpenTrack(file, slot, input);
    if (index < 0) continue;
    // The recording keeps the parameter sets beside the packets; AVI players want them in the
    // stream before each key frame, with start codes.
    const AVBitStreamFilter* kind = av_bsf_get_by_name("h264_mp4toannexb");
    // The filter is made anew for each file, from that file's own codec parameters.
    AVBSFContext* made = nullptr;
    if (!kind || av_bsf_alloc(kind, &made) < 0) {
      error = "no H.264 stream filter";
      return false;
    }
    std::unique_ptr<AVBSFContext, FilterFreer> filter(made);
    avcodec_parameters_copy(filter->par_in, input->streams[index]->codecpar);
    filter->time_base_in = input->streams[index]->time_base;
    if (av_bsf_init(filter.get()) < 0) {
      error = "the H.264 stream of " + file.name + " cannot be converted";
      return false;
    }
    bool reading = true;
    while (reading) {
      result = av_read_frame(input.get(), packet.get());
      if (result < 0) {
        reading = false;
        // An empty packet tells the filter that the input has ended, so the loop below drains what
        // it still holds.
        av_bsf_send_packet(filter.get(), nullptr);
      } else if (packet->stream_index != index) {
        av_packet_unref(packet.get());
        continue;
      } else if (av_bsf_send_packet(filter.get(), packet.get()) < 0) {
        av_packet_unref(packet.get());
        error = "a packet of " + file.name + " cannot be converted";
        return false;
      }
      while (av_bsf_receive_packet(filter.get(), packet.get()) >= 0) {
        if (step && !step(copied)) {
          error = "stopped";
          return false;
        }
        packet->stream_index = 0;
        // Recorded timing is replaced by a steady count: picture n gets pts and dts n and lasts
        // one tick of 1/rate seconds.
        packet->pts = packet->dts = copied++;
        packet->duration = 1;
        packet->pos = -1;
        result = av_write_frame(output.get(), packet.get());
        av_packet_unref(packet.get());
        if (result < 0) {
          error = MediaErrorText(result);
          return false;
        }
      }
    }
  }
  result = av_write_trailer(output.get());
  const int closed = CloseFileOutput(output.get());
  // A trailer error is reported in preference to an error from closing the file.
  if (result >= 0) result = closed;
  if (result < 0) {
    error = MediaErrorText(result);
    return false;
  }
  // This is checked only after the file is closed, so even an empty file is ended before the
  // failure is reported.
  if (copied == 0) {
    error = "nothing was copied";
    return false;
  }
  return true;
}

}  // namespace orvane
