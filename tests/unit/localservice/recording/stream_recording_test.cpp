// Coded camera streams recorded as they arrive: H.264 and H.265 packets from FFmpeg's encoders go
// through the packet queues into minute files unchanged, files are cut at the first key frame after
// the minute, and the files play back frame-exactly, alone and beside JPEG cameras.

#include <gtest/gtest.h>
#include <turbojpeg.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <filesystem>
#include <memory>

#include "export/video_exporter.h"
#include "media/media_support.h"
#include "recording/recording_engine.h"
#include "recording/recording_reader.h"
#include "recording/recording_store.h"
#include "recording/stream_packets.h"
#include "service_event_log.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

constexpr int kFps = 15;
constexpr int kGop = 15;  // a key frame every second
constexpr int kTicks90k = 90000 / kFps;

// Picture i shows its number in six upright stripes, black or white for its bits, highest first,
// which survive coding and scaling.
constexpr int kBits = 6;
uint8_t LumaAt(int picture, int x, int width) {
  return (picture >> (kBits - 1 - x * kBits / width)) & 1 ? 235 : 16;
}

// A camera stream encoded here: its description and its packets, received 1/15 s apart from
// `start` on.
struct EncodedStream {
  StreamTrack track;
  std::vector<StreamPacket> packets;
};

EncodedStream Encode(const char* encoderName, int frames, int width, int height,
                     std::chrono::system_clock::time_point start) {
  InitMediaLibrary();
  EncodedStream out;
  const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
  if (!codec) return out;
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = width;
  encoder->height = height;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = {1, kFps};
  encoder->gop_size = kGop;
  encoder->max_b_frames = 0;
  encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(encoder->priv_data, "preset", "ultrafast", 0);
  if (std::string(encoderName) == "libx265") {
    av_opt_set(encoder->priv_data, "x265-params", "log-level=none:keyint=15:min-keyint=15", 0);
  } else {
    av_opt_set(encoder->priv_data, "x264-params", "keyint=15:min-keyint=15:scenecut=0", 0);
  }
  if (avcodec_open2(encoder, codec, nullptr) < 0) {
    avcodec_free_context(&encoder);
    return out;
  }
  out.track.codecId = codec->id;
  out.track.width = width;
  out.track.height = height;
  out.track.extradata.assign(reinterpret_cast<const char*>(encoder->extradata),
                             static_cast<size_t>(encoder->extradata_size));
  out.track.timeBaseDen = 90000;
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(encoder, packet) == 0) {
      StreamPacket p;
      p.pts = packet->pts * kTicks90k;
      p.dts = packet->dts * kTicks90k;
      p.duration = kTicks90k;
      p.key = packet->flags & AV_PKT_FLAG_KEY;
      p.bytes.assign(reinterpret_cast<const char*>(packet->data), packet->size);
      p.received = start + milliseconds(packet->dts * 1000 / kFps + 5);
      out.packets.push_back(std::move(p));
      av_packet_unref(packet);
    }
  };
  for (int i = 0; i < frames; ++i) {
    av_frame_make_writable(frame);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        frame->data[0][y * frame->linesize[0] + x] = LumaAt(i, x, width);
    }
    for (int p = 1; p < 3; ++p) {
      for (int y = 0; y < height / 2; ++y)
        std::fill_n(frame->data[p] + y * frame->linesize[p], width / 2, 128);
    }
    frame->pts = i;
    avcodec_send_frame(encoder, frame);
    drain();
  }
  avcodec_send_frame(encoder, nullptr);
  drain();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&encoder);
  return out;
}

// What a player finds in a file: per track its codec, size and packets (key flag and bytes).
struct FileTrack {
  AVCodecID codec = AV_CODEC_ID_NONE;
  int width = 0;
  int height = 0;
  std::vector<bool> keys;
  std::vector<std::string> bytes;
};

std::vector<FileTrack> Probe(const fs::path& path) {
  std::vector<FileTrack> tracks;
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return tracks;
  avformat_find_stream_info(context, nullptr);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* par = context->streams[i]->codecpar;
    tracks.push_back({par->codec_id, par->width, par->height, {}, {}});
  }
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(context, packet) >= 0) {
    FileTrack& track = tracks[packet->stream_index];
    track.keys.push_back(packet->flags & AV_PKT_FLAG_KEY);
    track.bytes.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&context);
  return tracks;
}

// The NAL units of an H.264/H.265 picture framed with start codes (as the stream sends them) or
// with 4-byte lengths (as Matroska stores them): the same units are the same picture.
std::vector<std::string> NalUnits(const std::string& bytes, bool lengthFramed) {
  std::vector<std::string> units;
  if (!lengthFramed) {
    size_t at = bytes.find(std::string("\0\0\1", 3));
    while (at != std::string::npos) {
      const size_t begin = at + 3;
      size_t next = bytes.find(std::string("\0\0\1", 3), begin);
      size_t end = next == std::string::npos ? bytes.size() : next;
      if (next != std::string::npos && end > begin && bytes[end - 1] == '\0') --end;
      units.push_back(bytes.substr(begin, end - begin));
      at = next;
    }
    return units;
  }
  for (size_t at = 0; at + 4 <= bytes.size();) {
    const size_t length = uint8_t(bytes[at]) << 24 | uint8_t(bytes[at + 1]) << 16 |
                          uint8_t(bytes[at + 2]) << 8 | uint8_t(bytes[at + 3]);
    units.push_back(bytes.substr(at + 4, length));
    at += 4 + length;
  }
  return units;
}

// The number a JPEG picture shows in its stripes; -1 when it cannot be decoded.
int FrameNumber(const std::string& jpeg) {
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, sub = 0, space = 0;
  tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                      &width, &height, &sub, &space);
  std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
  const int result = tjDecompress2(handle, reinterpret_cast<const unsigned char*>(jpeg.data()),
                                   jpeg.size(), grey.data(), width, 0, height, TJPF_GRAY, 0);
  tjDestroy(handle);
  if (result != 0 || width == 0) return -1;
  int number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const int x = (2 * bit + 1) * width / (2 * kBits);
    number = number << 1 | (grey[static_cast<size_t>(height / 2) * width + x] > 128);
  }
  return number;
}

const auto kStart = FromLocalStamp({2024, 5, 6, 14, 29, 58, 0});

class StreamRecordingTest : public ::testing::Test {
 protected:
  // Feeds the stream into the queues as it would arrive and ticks the engine every frame period
  // with the clock of the packets, until every packet is recorded; then finishes the files.
  void Record(EncodedStream& stream, int slot) {
    stream.track.camera = "Street";
    stream.track.slot = slot;
    packets_.Describe(stream.track);
    size_t next = 0;
    for (auto now = kStart; next < stream.packets.size(); now += test::kFramePeriod) {
      while (next < stream.packets.size() && stream.packets[next].received <= now) {
        packets_.Push("Street", stream.packets[next++]);
      }
      engine_.Tick(now);
    }
    engine_.Tick(stream.packets.back().received + test::kFramePeriod);
    engine_.Close();
  }
  std::vector<fs::path> Files() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".mkv") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  test::TempDir dir_;
  ServiceEventLog log_{(dir_ / "service.log").string()};
  test::SimulatedCameras cameras_{0};
  StreamPackets packets_{&log_};
  RecordingEngine engine_{dir_.str(), cameras_, &log_};
  RecordingStore store_{dir_.str(), &log_};
};

TEST_F(StreamRecordingTest, PacketsAreStoredUnchangedAndFilesAreCutAtTheKeyFrameAfterTheMinute) {
  struct Case {
    const char* encoder;
    AVCodecID codec;
  };
  for (const Case& c : {Case{"libx264", AV_CODEC_ID_H264}, Case{"libx265", AV_CODEC_ID_HEVC}}) {
    SCOPED_TRACE(c.encoder);
    for (const fs::path& file : Files()) fs::remove(file);
    // 4 s from 14:29:58.5, key frames at pictures 0, 15, 30 and 45: the minute turns inside the
    // group of pictures 15-29.
    EncodedStream stream = Encode(c.encoder, 60, 640, 360, kStart + milliseconds(500));
    ASSERT_EQ(stream.packets.size(), 60u);
    engine_.SetStreamPackets(&packets_);
    engine_.Start(RecordingCause::kManual, 0b1);
    Record(stream, 1);
    engine_.Stop(RecordingCause::kManual, 0b1);

    const std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].filename().string().substr(0, 14), "20240506143000");
    std::vector<std::string> recorded;
    for (const fs::path& file : files) {
      const std::vector<FileTrack> tracks = Probe(file);
      ASSERT_EQ(tracks.size(), 1u) << file;
      EXPECT_EQ(tracks[0].codec, c.codec);
      EXPECT_EQ(tracks[0].width, 640);
      EXPECT_EQ(tracks[0].height, 360);
      ASSERT_FALSE(tracks[0].keys.empty());
      EXPECT_TRUE(tracks[0].keys[0]) << file << " begins with a key frame";
      recorded.insert(recorded.end(), tracks[0].bytes.begin(), tracks[0].bytes.end());
    }
    ASSERT_FALSE(NalUnits(stream.packets[0].bytes, false).empty());
    // The old file runs on to the key frame after the turn: picture 30 at 00.5 begins the new one.
    EXPECT_EQ(Probe(files[0])[0].bytes.size(), 30u);
    ASSERT_EQ(recorded.size(), stream.packets.size());
    for (size_t i = 0; i < recorded.size(); ++i) {
      EXPECT_TRUE(NalUnits(recorded[i], true) == NalUnits(stream.packets[i].bytes, false))
          << "packet " << i << " as it came";
    }
  }
}

TEST_F(StreamRecordingTest, StreamsPlayFrameExactlyAcrossFilesBesideJpegCameras) {
  EncodedStream stream = Encode("libx264", 60, 640, 360, kStart + milliseconds(500));
  ASSERT_EQ(stream.packets.size(), 60u);
  cameras_.SetCameras(2);  // slot 2 is a JPEG camera
  engine_.SetStreamPackets(&packets_);
  engine_.Start(RecordingCause::kManual, 0b11);
  Record(stream, 1);
  const std::vector<fs::path> files = Files();
  ASSERT_EQ(files.size(), 2u);
  for (const fs::path& file : files) {
    const std::vector<FileTrack> tracks = Probe(file);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].codec, AV_CODEC_ID_H264);
    EXPECT_EQ(tracks[1].codec, AV_CODEC_ID_MJPEG);
  }

  // The run's frames are the stream's pictures (its track comes first), across both files.
  RecordingReader reader;
  ASSERT_TRUE(reader.Open(store_.FilesOf(*ParseRecordingKey("2024050614")), &log_));
  ASSERT_EQ(reader.frameCount(), 60u);
  EXPECT_EQ(reader.slotMask(), 0b11u);
  EXPECT_EQ(reader.CameraName(1), "Street");
  // Forwards one at a time over the cut, then jumps both ways within and across files.
  std::vector<uint32_t> order;
  for (uint32_t i = 25; i < 36; ++i) order.push_back(i);
  for (uint32_t i : {59u, 0u, 29u, 30u, 7u, 52u, 14u, 15u, 44u, 45u}) order.push_back(i);
  RecordingReader::Frame frame;
  for (uint32_t i : order) {
    ASSERT_TRUE(reader.ReadFrame(i, 0b11, frame)) << i;
    EXPECT_EQ(frame.time, kStart + milliseconds(505 + std::lround(i * 1000.0 / kFps)))
        << "frame " << i;
    ASSERT_FALSE(frame.jpegs[0].empty()) << "frame " << i;
    EXPECT_EQ(FrameNumber(frame.jpegs[0]), static_cast<int>(i)) << "frame " << i;
    EXPECT_FALSE(frame.jpegs[1].empty()) << "the JPEG camera's latest picture, frame " << i;
  }
}

TEST_F(StreamRecordingTest, ExportsAsRecordedByCopyingOrReencodes) {
  EncodedStream stream = Encode("libx264", 60, 640, 360, kStart + milliseconds(500));
  ASSERT_EQ(stream.packets.size(), 60u);
  cameras_.SetCameras(2);
  engine_.SetStreamPackets(&packets_);
  engine_.Start(RecordingCause::kManual, 0b11);
  Record(stream, 1);

  VideoExporter exporter(store_, &log_);
  auto command = [&](int camera, uint32_t codec, bool asRecorded, const std::string& file) {
    return "PY camera=" + std::to_string(camera) + "|codecFCC=" + std::to_string(codec) +
           (asRecorded ? "|asRecorded=1" : "") + "|window=1|filename=" + dir_.str() + "/" + file +
           "|records=202405061429|hour=0|textRecording=R|textStartedAt=S|textDuration=D";
  };
  auto outcome = [&] {
    std::string reply;
    EXPECT_TRUE(test::WaitFor(
        [&] {
          reply = exporter.Stop("PY stop=0");
          return reply.rfind("PY progress ", 0) != 0;
        },
        60s));
    return reply;
  };
  constexpr uint32_t kXvid = 0x44495658;
  struct Case {
    const char* what;
    std::string command;
    AVCodecID codec;
    int width, height;
    bool copied;
  };
  const Case cases[] = {
      {"as recorded", command(1, VideoExporter::kAsRecordedFourCC, true, "copy.avi"),
       AV_CODEC_ID_H264, 640, 360, true},
      {"re-encoded", command(1, kXvid, false, "xvid.avi"), AV_CODEC_ID_MPEG4, 320, 240, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(exporter.Start(c.command), "PY started");
    ASSERT_EQ(outcome(), "PY success");
    const fs::path file = dir_ / (c.copied ? "copy.avi" : "xvid.avi");
    const std::vector<FileTrack> tracks = Probe(file);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].codec, c.codec);
    EXPECT_EQ(tracks[0].width, c.width);
    EXPECT_EQ(tracks[0].height, c.height);
    ASSERT_EQ(tracks[0].bytes.size(), 60u) << "every picture of the run";
    if (!c.copied) continue;
    for (size_t i = 0; i < 60; ++i) {
      // The picture's own units unchanged; the copy may put the parameter sets before key frames.
      std::vector<std::string> units = NalUnits(tracks[0].bytes[i], false);
      for (const std::string& unit : NalUnits(stream.packets[i].bytes, false)) {
        EXPECT_NE(std::find(units.begin(), units.end(), unit), units.end()) << "picture " << i;
      }
    }
  }

  // Only one camera's H.264 pictures can be copied.
  for (const std::string& refused : {command(2, VideoExporter::kAsRecordedFourCC, true, "jpeg.avi"),
                                     command(0, VideoExporter::kAsRecordedFourCC, true, "quad.avi"),
                                     command(1, kXvid, true, "other.avi")}) {
    const std::string reply = exporter.Start(refused);
    EXPECT_EQ(reply.rfind("PY error ", 0), 0u) << refused << ": " << reply;
  }
  EXPECT_FALSE(fs::exists(dir_ / "jpeg.avi"));
}

}  // namespace
}  // namespace orvane
