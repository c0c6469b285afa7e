#include "servicelink/rtsp_reader.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "servicelink/camera_test_reply.h"
#include "support/rtsp_camera_double.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Steady = std::chrono::steady_clock;

// An RTP packet of payload type 96.
Bytes Rtp(uint16_t sequence, uint32_t timestamp, bool marker, const Bytes& payload) {
  Bytes packet = {0x80,
                  static_cast<uint8_t>(96 | (marker ? 0x80 : 0)),
                  static_cast<uint8_t>(sequence >> 8),
                  static_cast<uint8_t>(sequence),
                  static_cast<uint8_t>(timestamp >> 24),
                  static_cast<uint8_t>(timestamp >> 16),
                  static_cast<uint8_t>(timestamp >> 8),
                  static_cast<uint8_t>(timestamp),
                  0x12,
                  0x34,
                  0x56,
                  0x78};
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

// NAL units joined with start codes.
Bytes AnnexB(const std::vector<Bytes>& nals) {
  Bytes out;
  for (const Bytes& nal : nals) {
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), nal.begin(), nal.end());
  }
  return out;
}

struct Expected {
  int64_t timestamp;
  bool key;
  Bytes bytes;
};

// Known answers: packets in, access units out, for each way a camera packs its NAL units and each
// way a unit ends or breaks.
TEST(RtpDepacketizer, ReassemblesAccessUnitsAndDropsBrokenOnes) {
  // H.264 NAL units: sequence and picture parameter sets, an IDR slice and a non-IDR slice.
  const Bytes sps = {0x67, 0x42, 0x00, 0x1e}, pps = {0x68, 0xce, 0x3c};
  const Bytes idr = {0x65, 0x88, 0x80, 0x10, 0x20, 0x30, 0x40};
  const Bytes p = {0x41, 0x9a, 0x01};
  // The IDR slice as FU-A: start, middle, end (indicator 0x7c keeps its NRI, type 28).
  const Bytes fuStart = {0x7c, 0x85, 0x88, 0x80}, fuMiddle = {0x7c, 0x05, 0x10, 0x20};
  const Bytes fuEnd = {0x7c, 0x45, 0x30, 0x40};
  const Bytes stapA = {0x18, 0x00, 0x04, 0x67, 0x42, 0x00, 0x1e, 0x00, 0x03, 0x68, 0xce, 0x3c};
  // H.265: video, sequence and picture parameter sets in an aggregation packet, an IDR_W_RADL
  // picture (type 19) as two fragments, and a trailing picture (type 1).
  const Bytes vps = {0x40, 0x01, 0x0c}, hsps = {0x42, 0x01, 0x01}, hpps = {0x44, 0x01, 0xc1};
  const Bytes ap = {0x60, 0x01, 0x00, 0x03, 0x40, 0x01, 0x0c, 0x00, 0x03,
                    0x42, 0x01, 0x01, 0x00, 0x03, 0x44, 0x01, 0xc1};
  const Bytes hIrap = {0x26, 0x01, 0xaf, 0x11, 0x22};
  const Bytes hFuStart = {0x62, 0x01, 0x93, 0xaf, 0x11}, hFuEnd = {0x62, 0x01, 0x53, 0x22};
  const Bytes hTrail = {0x02, 0x01, 0xd0};

  const struct {
    const char* what;
    bool h265;
    std::vector<Bytes> packets;
    std::vector<Expected> units;
  } cases[] = {
      {"STAP-A and FU-A start, middle, end make one key unit",
       false,
       {Rtp(10, 1000, false, stapA), Rtp(11, 1000, false, fuStart), Rtp(12, 1000, false, fuMiddle),
        Rtp(13, 1000, true, fuEnd)},
       {{0, true, AnnexB({sps, pps, idr})}}},
      {"a new timestamp ends a unit without a marker, across the 32-bit wrap",
       false,
       {Rtp(65535, 0xfffff000u, false, p), Rtp(0, 0x800, false, idr), Rtp(1, 0x800, true, p)},
       {{0, false, AnnexB({p})}, {0x1800, true, AnnexB({idr, p})}}},
      {"a sequence gap drops the broken unit and what follows up to a key unit",
       false,
       {Rtp(1, 0, true, idr), Rtp(2, 3000, false, fuStart), Rtp(4, 3000, true, fuEnd),
        Rtp(5, 6000, true, p), Rtp(6, 9000, true, idr), Rtp(7, 12000, true, p)},
       {{0, true, AnnexB({idr})}, {9000, true, AnnexB({idr})}, {12000, false, AnnexB({p})}}},
      {"a fragment whose start was lost breaks its unit",
       false,
       {Rtp(1, 0, false, fuMiddle), Rtp(2, 0, true, fuEnd), Rtp(3, 3000, true, idr)},
       {{3000, true, AnnexB({idr})}}},
      {"H.265 aggregation and fragments",
       true,
       {Rtp(7, 500, false, ap), Rtp(8, 500, false, hFuStart), Rtp(9, 500, true, hFuEnd),
        Rtp(10, 3500, true, hTrail)},
       {{0, true, AnnexB({vps, hsps, hpps, hIrap})}, {3000, false, AnnexB({hTrail})}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RtpDepacketizer depacketizer(c.h265);
    for (const Bytes& packet : c.packets) depacketizer.Push(packet.data(), packet.size());
    std::vector<Expected> units;
    RtpDepacketizer::Unit unit;
    while (depacketizer.Pop(unit)) units.push_back({unit.timestamp, unit.key, unit.bytes});
    ASSERT_EQ(units.size(), c.units.size());
    for (size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(units[i].timestamp, c.units[i].timestamp) << i;
      EXPECT_EQ(units[i].key, c.units[i].key) << i;
      EXPECT_EQ(units[i].bytes, c.units[i].bytes) << i;
    }
  }
}

TEST(RtspReaderParts, InterleavedFramesOutOfStepAreRefused) {
  const std::string rtp = std::string("\x80\x60", 2) + std::string(10, '\0');
  const struct {
    const char* what;
    std::string buffer;
    InterleavedFrame::Status status;
    size_t size;
  } cases[] = {
      {"a whole RTP frame", std::string("$\0\0\x0c", 4) + rtp, InterleavedFrame::kComplete, 12},
      {"its header in part", std::string("$\0", 2), InterleavedFrame::kIncomplete, 0},
      {"its packet in part", std::string("$\0\0\x0c", 4) + rtp.substr(0, 5),
       InterleavedFrame::kIncomplete, 12},
      {"too short for an RTP header", std::string("$\0\0\x04", 4) + rtp.substr(0, 4),
       InterleavedFrame::kRefused, 4},
      {"not RTP version 2", std::string("$\0\xff\xff\x00", 5), InterleavedFrame::kRefused, 65535},
      {"another channel's short frame", std::string("$\1\0\x04", 4) + std::string(4, 'x'),
       InterleavedFrame::kComplete, 4},
      {"neither a frame nor a message", "garbage", InterleavedFrame::kRefused, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const InterleavedFrame frame = ReadInterleavedFrame(c.buffer, 0);
    EXPECT_EQ(frame.status, c.status);
    EXPECT_EQ(frame.size, c.size);
  }
}

TEST(RtspReaderParts, AnswersBasicAndDigestChallenges) {
  // The worked example of RFC 2617.
  const CameraLogin login{true, "Mufasa", "Circle Of Life"};
  const std::string digest = RtspAuthorization(
      "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
      login, "GET", "/dir/index.html", 1, "0a4f113b");
  EXPECT_NE(digest.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos)
      << digest;
  EXPECT_NE(digest.find("nc=00000001"), std::string::npos);
  EXPECT_NE(digest.find("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""), std::string::npos);
  EXPECT_EQ(RtspAuthorization("Basic realm=\"x\"", {true, "Aladdin", "open sesame"}, "DESCRIBE",
                              "rtsp://cam/", 1, ""),
            "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  // Challenges it cannot answer give nothing to send.
  EXPECT_EQ(RtspAuthorization("Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256", login,
                              "DESCRIBE", "/", 1, "c"),
            "");
  EXPECT_EQ(RtspAuthorization("Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"", login,
                              "DESCRIBE", "/", 1, "c"),
            "");
}

class RtspReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::RtspCameraDouble::Available()) GTEST_SKIP() << test::RtspCameraDouble::kMissing;
  }
};

// Reads until a key unit has been seen and a picture decoded; the decoded size, or 0x0.
std::pair<int, int> DecodeFirstPicture(RtspReader& reader) {
  RtspPictureDecoder decoder;
  std::string error;
  EXPECT_TRUE(decoder.Start(reader.video(), error)) << error;
  AVPacket* packet = av_packet_alloc();
  std::pair<int, int> size{0, 0};
  bool keySeen = false;
  for (int i = 0; i < 100 && size.first == 0; ++i) {
    if (reader.ReadVideoPacket(packet) < 0) break;
    keySeen = keySeen || (packet->flags & AV_PKT_FLAG_KEY);
    if (keySeen) {
      decoder.Decode(packet, [&](int width, int height, bool) { size = {width, height}; });
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return size;
}

// Each codec and login against the real test camera: the stream found names what it is, its
// pictures decode at the camera's size, and what the reader cannot read is told apart.
TEST_F(RtspReaderTest, ReadsH264AndH265WithEitherLogin) {
  test::RtspCameraDouble basic({"--size", "640x360", "--user", "admin", "--password", "s3cret"});
  test::RtspCameraDouble digest(
      {"--size", "640x360", "--user", "ad min", "--password", "p@ss:w/rd", "--auth", "digest"});
  const CameraLogin basicLogin{true, "admin", "s3cret"};
  const CameraLogin digestLogin{true, "ad min", "p@ss:w/rd"};
  const struct {
    const char* what;
    std::string url;
    CameraLogin login;
    int code;  // -1: opened
    std::string text;
    bool unsupported;
  } cases[] = {
      {"H.264, Basic", basic.url("stream1"), basicLogin, -1, "H.264 640x360 15/s", false},
      {"H.265, Basic", basic.url("h265"), basicLogin, -1, "H.265 640x360 15/s", false},
      {"H.264 sub-stream, Digest", digest.url("stream2"), digestLogin, -1, "H.264 320x240 15/s",
       false},
      {"H.265, Digest", digest.url("h265"), digestLogin, -1, "H.265 640x360 15/s", false},
      {"wrong password, Digest",
       digest.url("stream1"),
       {true, "ad min", "p@ss"},
       camera_test::kAuthNeeded,
       "",
       false},
      {"no login", basic.url("stream1"), CameraLogin{}, camera_test::kAuthNeeded, "", false},
      {"unknown path", basic.url("nothere"), basicLogin, camera_test::kNoPicture, "", false},
      {"sound only", basic.url("audio"), basicLogin, camera_test::kNoPicture, "", false},
      {"MJPEG goes to FFmpeg's reader", basic.url("mjpeg"), basicLogin, -1, "", true},
  };
  const std::atomic<bool> stop{false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RtspOptions options;
    options.login = c.login;
    RtspReader reader;
    RtspProbe probe;
    const bool opened = reader.Open(c.url, options, stop, probe);
    EXPECT_EQ(reader.Unsupported(), c.unsupported);
    if (c.unsupported) continue;
    EXPECT_EQ(opened, c.code == -1) << probe.error;
    EXPECT_EQ(probe.url.find('@'), std::string::npos);
    if (!opened) {
      EXPECT_EQ(probe.code, c.code) << probe.error;
      continue;
    }
    EXPECT_EQ(probe.text, c.text);
    EXPECT_EQ(DecodeFirstPicture(reader), std::make_pair(probe.width, probe.height));
  }
}

// A camera that goes silent ends the read within the read time, also while the reader takes its
// data in batches; a stop ends a read that would wait much longer at once; and the camera is read
// again once it is back.
TEST_F(RtspReaderTest, SilenceEndsTheReadInTimeAndAStopAtOnce) {
  test::RtspCameraDouble camera;
  const std::atomic<bool> keep{false};
  std::atomic<bool> stop{false};
  RtspOptions quick, patient;
  quick.read = 1s;
  patient.read = 60s;
  RtspReader quickReader, patientReader;
  RtspProbe probe;
  ASSERT_TRUE(quickReader.Open(camera.url("stream2"), quick, keep, probe)) << probe.error;
  quickReader.SetBatchTime(100ms);
  ASSERT_TRUE(patientReader.Open(camera.url("stream2"), patient, stop, probe)) << probe.error;
  AVPacket* packet = av_packet_alloc();
  ASSERT_EQ(quickReader.ReadVideoPacket(packet), 0);
  av_packet_unref(packet);

  ASSERT_TRUE(camera.Down());
  const auto down = Steady::now();
  int patientResult = 0;
  std::thread patientThread([&] {
    AVPacket* own = av_packet_alloc();
    while ((patientResult = patientReader.ReadVideoPacket(own)) == 0) av_packet_unref(own);
    av_packet_free(&own);
  });
  int result = 0;
  while ((result = quickReader.ReadVideoPacket(packet)) == 0) av_packet_unref(packet);
  const auto ended = Steady::now() - down;
  EXPECT_EQ(result, AVERROR_EXIT);
  EXPECT_TRUE(quickReader.TimedOut());
  EXPECT_LT(ended, 1s + 1500ms);

  const auto stopped = Steady::now();
  stop = true;
  patientThread.join();
  EXPECT_LT(Steady::now() - stopped, 300ms);
  EXPECT_EQ(patientResult, AVERROR_EXIT);
  EXPECT_FALSE(patientReader.TimedOut());

  ASSERT_TRUE(camera.Up());
  EXPECT_TRUE(test::WaitFor([&] {
    RtspReader again;
    return again.Open(camera.url("stream2"), quick, keep, probe) &&
           again.ReadVideoPacket(packet) == 0;
  }));
  av_packet_free(&packet);
}

}  // namespace
}  // namespace orvane
