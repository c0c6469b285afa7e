#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/ip_camera_record.h"
#include "base/settings.h"
#include "capture/camera_list.h"
#include "capture/rtsp_cameras.h"
#include "local_service_state.h"
#include "recording/stream_packets.h"
#include "service_settings.h"
#include "servicelink/camera_test_reply.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/live_tiles.h"
#include "servicelink/service_session.h"
#include "support/live_service.h"
#include "support/loopback_socket.h"
#include "support/rtsp_camera_double.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"
#include "support/wait_for.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace camera_test;

// Which addresses a record streams from, in the order they are tried, and where its sub-stream is.
TEST(RtspCameraAddresses, FromTheRecordAndTheSubStreamSetting) {
  const struct {
    std::string addressList;
    std::string address;
    std::vector<std::string> mains;
  } records[] = {
      {"?rtsp://10.0.0.5:554/live", "", {"rtsp://10.0.0.5:554/live"}},
      {"?rtsp://10.0.0.5^ch1/main", "", {"rtsp://10.0.0.5/ch1/main", "rtsp://10.0.0.5"}},
      {"?rtsp://10.0.0.5/^a^b", "", {"rtsp://10.0.0.5/", "rtsp://10.0.0.5/a", "rtsp://10.0.0.5/b"}},
      {"", "rtsp://cam/stream1", {"rtsp://cam/stream1"}},
      {"?http://10.0.0.5^snapshot.jpg", "10.0.0.5", {}},
      {"?http://rtsp://cam", "rtsp://cam", {"rtsp://cam"}},
  };
  for (const auto& r : records) {
    SCOPED_TRACE(r.addressList + " " + r.address);
    IpCameraRecord record;
    record.addressList = r.addressList;
    record.address = r.address;
    EXPECT_EQ(RtspMainAddresses(record), r.mains);
  }
  const struct {
    std::string main;
    std::string setting;
    std::string sub;
  } subs[] = {
      {"rtsp://10.0.0.5:8554/ch1/main", "ch1/sub", "rtsp://10.0.0.5:8554/ch1/sub"},
      {"rtsp://10.0.0.5", " /sub ", "rtsp://10.0.0.5/sub"},
      {"rtsp://10.0.0.5/main", "rtsp://10.0.0.6/other", "rtsp://10.0.0.6/other"},
      {"rtsp://10.0.0.5/main", "", ""},
  };
  for (const auto& c : subs) {
    EXPECT_EQ(RtspSubStreamAddress(c.main, c.setting), c.sub) << c.main << " + " << c.setting;
  }
}

// What the recorder would get.
class RecordingSink : public PacketSink {
 public:
  void Describe(const StreamTrack& track) override {
    std::lock_guard lock(mutex_);
    tracks_.push_back(track);
  }
  void Push(const std::string& camera, StreamPacket packet) override {
    std::lock_guard lock(mutex_);
    ++packets_[camera];
    if (packet.key) ++keys_[camera];
    if (packet.bytes.empty()) ++empty_;
  }
  void End(const std::string& camera) override {
    std::lock_guard lock(mutex_);
    ++ends_[camera];
  }
  int packets(const std::string& camera) {
    std::lock_guard lock(mutex_);
    return packets_[camera];
  }
  int keys(const std::string& camera) {
    std::lock_guard lock(mutex_);
    return keys_[camera];
  }
  std::vector<StreamTrack> tracks() {
    std::lock_guard lock(mutex_);
    return tracks_;
  }
  int empty() {
    std::lock_guard lock(mutex_);
    return empty_;
  }

 private:
  std::mutex mutex_;
  std::vector<StreamTrack> tracks_;
  std::map<std::string, int> packets_, keys_, ends_;
  int empty_ = 0;
};

class RtspCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::RtspCameraDouble::Available()) GTEST_SKIP() << test::RtspCameraDouble::kMissing;
    InitFolders();
  }
  test::IsolatedEnvironment env_;
};

// The main stream goes to the recorder packet by packet and is decoded only while pictures are
// asked for: not for nobody, not for motion sampling with detection off.
TEST_F(RtspCameraTest, StreamsAreCopiedAlwaysAndDecodedOnlyForThoseWhoLook) {
  test::RtspCameraDouble camera({"--size", "640x360"});
  LocalServiceState state(CameraList::Build(0, {"Network camera #1", "Network camera #2"}),
                          nullptr);
  RecordingSink sink;
  RtspCameras cameras(state, nullptr, &sink);
  RtspCameras::Camera main;
  main.index = 0;
  main.name = "Network camera #1";
  // The first address has no stream: the next one is tried.
  main.mains = {camera.url("nothere"), camera.url("stream1")};
  RtspCameras::Camera withSub = main;
  withSub.index = 1;
  withSub.name = "Network camera #2";
  withSub.mains = {camera.url("stream1")};
  withSub.sub = camera.url("stream2");
  cameras.Start({main, withSub});

  ASSERT_TRUE(test::WaitFor(
      [&] { return sink.packets(main.name) >= 40 && sink.packets(withSub.name) >= 40; }, 40s));
  EXPECT_EQ(cameras.CountsOf(0).decoded, 0u);
  EXPECT_EQ(cameras.CountsOf(1).decoded, 0u);
  EXPECT_GE(sink.keys(main.name), 1);
  EXPECT_EQ(sink.empty(), 0);
  const std::vector<StreamTrack> tracks = sink.tracks();
  ASSERT_EQ(tracks.size(), 2u);
  for (const StreamTrack& track : tracks) {
    EXPECT_EQ(track.codecId, AV_CODEC_ID_H264);
    EXPECT_EQ(track.width, 640);
    EXPECT_EQ(track.height, 360);
    EXPECT_EQ(track.slot, track.camera == main.name ? 1 : 2);
    EXPECT_GT(track.timeBaseDen, 0);
  }

  // Motion sampling of a camera whose detection is off asks for nothing.
  RgbFrame small;
  small.Resize(LocalServiceState::kMotionFrameWidth, LocalServiceState::kMotionFrameHeight);
  int packets = sink.packets(main.name);
  ASSERT_TRUE(test::WaitFor([&] {
    cameras.Draw(0, small);
    return sink.packets(main.name) >= packets + 20;
  }));
  EXPECT_EQ(cameras.CountsOf(0).decoded, 0u);

  // A view asks: pictures from the next key frame, of the main stream, or of the sub-stream where
  // there is one.
  RgbFrame view;
  for (const int index : {0, 1}) {
    view.Resize(320, 240);
    ASSERT_TRUE(test::WaitFor([&] { return cameras.Draw(index, view); })) << index;
    EXPECT_GT(test::Blueness(view.pixels), 20);
    EXPECT_GT(cameras.CountsOf(index).decoded, 0u);
  }
  EXPECT_TRUE(cameras.CountsOf(1).subLive);

  // Nobody looks any more: decoding stops once the wish has lapsed.
  packets = sink.packets(main.name);
  ASSERT_TRUE(test::WaitFor([&] { return sink.packets(main.name) >= packets + 45; }));
  const uint64_t decoded = cameras.CountsOf(0).decoded;
  packets = sink.packets(main.name);
  ASSERT_TRUE(test::WaitFor([&] { return sink.packets(main.name) >= packets + 15; }));
  EXPECT_EQ(cameras.CountsOf(0).decoded, decoded);
  EXPECT_FALSE(cameras.Draw(0, view));
  cameras.Stop();
}

class RtspServiceTest : public RtspCameraTest, protected test::LiveService {
 protected:
  // The quad view's tiles.
  std::vector<test::PictureReader::Tile> Quad() {
    const test::PictureReader reader = Picture(command_);
    command_.clear();
    return reader.tiles;
  }

  std::string command_ = "S 0 0 320 240 320 240 0";
};

// The camera test of the service takes rtsp addresses and answers with the stream it found.
TEST_F(RtspServiceTest, ConnectionTestOfAnRtspCamera) {
  test::RtspCameraDouble camera(
      {"--size", "640x360", "--user", "admin", "--password", "pw", "--auth", "digest"});
  StartService();
  const struct {
    const char* what;
    IpCameraRecord record;
    int code;
    std::string text;
  } cases[] = {
      {"stream at the address",
       test::NetworkCameraRecord("?" + camera.url("stream1"), "admin", "pw"), kOk,
       "H.264 640x360 15/s"},
      {"stream at a candidate path",
       test::NetworkCameraRecord("?" + camera.base() + "^nothere^h265", "admin", "pw"), kOkWithPath,
       "h265\nH.265 640x360 15/s"},
      {"wrong password",
       test::NetworkCameraRecord("?" + camera.base() + "^stream1", "admin", "nope"), kAuthNeeded,
       "the login was refused (RTSP 401)"},
      {"no video", test::NetworkCameraRecord("?" + camera.base() + "^audio", "admin", "pw"),
       kNoPicture, "the stream holds no video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = RunTest(c.record);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.text, c.text);
    // A failure's picture only carries the text: it is blank.
    const bool found = c.code == kOk || c.code == kOkWithPath;
    ASSERT_EQ(reply.picture.size(), kPictureBytes);
    EXPECT_EQ(reply.picture.find_first_not_of('\0') != std::string::npos, found);
  }
}

// An RTSP camera in the settings shows in the live view; when it goes away its tile says NO
// PICTURE, the status raises the failure flags with a pop-up naming it, and it comes back.
TEST_F(RtspServiceTest, LiveViewShowsTheCameraThroughItsFailureAndReturn) {
  test::RtspCameraDouble camera({"--size", "640x360", "--user", "u", "--password", "p"});
  WriteSetting(svc::kSimulatedCameras, 1);
  const IpCameraRecord record =
      test::NetworkCameraRecord("?" + camera.base() + "^stream1", "u", "p");
  WriteSetting(cfg::kIpCameraCount, 1);
  WriteSetting(cfg::kIpCameras, record.name, EncodeStoredSecret(IpCameraRecordText(record)));
  WriteSetting(cfg::CameraSection(record.name), cfg::kCameraSubStream, "stream2");
  StartService();

  std::vector<test::PictureReader::Tile> tiles;
  ASSERT_TRUE(test::WaitFor([&] {
    tiles = Quad();
    return tiles.size() == 4 && test::Blueness(tiles[1].rgb) > 20;
  }));
  // The camera's picture carries the strips of every tile, with its name and the time.
  const int strip = TileStripHeight(tiles[1].width);
  EXPECT_TRUE(test::LooksLikeStrip(tiles[1].rgb, tiles[1].width, 0, strip));
  EXPECT_TRUE(test::LooksLikeStrip(tiles[1].rgb, tiles[1].width, tiles[1].height - strip, strip));

  ASSERT_TRUE(camera.Down());
  ASSERT_TRUE(test::WaitFor([&] {
    tiles = Quad();
    return tiles.size() == 4 && test::Blueness(tiles[1].rgb) < 5;
  }));
  // The sub-stream may go first: the main stream's end is what fails the camera. That is the
  // camera's failure, announced once; the service itself runs on.
  std::string status;
  ASSERT_TRUE(test::WaitFor([&] {
    status = Exchange("PS");
    return status.size() >= 3u + kStatusFlagCount && status[3 + kFlagFailurePopup] == '1';
  }));
  EXPECT_EQ(status[3 + kFlagFailure], '0');
  EXPECT_LT(test::Blueness(Quad()[1].rgb), 5);
  std::string popups;
  for (std::string message = Exchange("PP"); !message.empty(); message = Exchange("PP")) {
    popups += message + "\n";
  }
  EXPECT_NE(popups.find("Network camera #1 stopped sending pictures."), std::string::npos)
      << popups;

  ASSERT_TRUE(camera.Up());
  ASSERT_TRUE(test::WaitFor(
      [&] {
        tiles = Quad();
        return tiles.size() == 4 && test::Blueness(tiles[1].rgb) > 20;
      },
      40s));
  // The main stream may come back after the sub-stream: the camera works again with it.
  ASSERT_TRUE(test::WaitFor(
      [&] {
        return env_.appdata()
                   .read("Orvane/Orvane/orvane_server.log")
                   .find("Network camera #1 works again") != std::string::npos;
      },
      40s));
  const std::string after = Exchange("PS");
  ASSERT_GE(after.size(), 3u + kStatusFlagCount);
  EXPECT_EQ(after.substr(3 + kFlagFailure, 1) + after.substr(3 + kFlagFailurePopup, 1), "00");
}

}  // namespace
}  // namespace orvane
