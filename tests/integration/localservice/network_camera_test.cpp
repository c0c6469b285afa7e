#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ip_camera_record.h"
#include "base/settings.h"
#include "base/stored_secret.h"
#include "service_settings.h"
#include "servicelink/camera_test_reply.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/live_tiles.h"
#include "servicelink/service_session.h"
#include "support/http_proxy.h"
#include "support/ip_camera_double.h"
#include "support/live_service.h"
#include "support/loopback_socket.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace camera_test;

class NetworkCameraTest : public ::testing::Test, protected test::LiveService {
 protected:
  NetworkCameraTest() { InitFolders(); }

  test::IsolatedEnvironment env_;
};

TEST_F(NetworkCameraTest, ConnectionTestGivesEachResultFromItsCause) {
  test::IpCameraDouble open;
  test::IpCameraDouble basic({"--auth", "basic", "--user", "admin", "--password", "s3cret"});
  test::IpCameraDouble digest({"--auth", "digest", "--user", "admin", "--password", "s3cret",
                               "--snapshot", "cgi-bin/snap.cgi"});
  test::IpCameraDouble html({"--mode", "html"});
  test::IpCameraDouble truncated({"--mode", "truncated"});
  test::IpCameraDouble headers({"--mode", "headers"});
  test::IpCameraDouble huge({"--mode", "huge"});
  const uint16_t closed = test::FreePort();
  StartService();

  const struct {
    const char* what;
    IpCameraRecord record;
    int code;
    std::string text;
  } cases[] = {
      {"picture at the base address",
       test::NetworkCameraRecord("?" + open.base() + "/snapshot.jpg"), kOk, ""},
      {"picture at the second candidate",
       test::NetworkCameraRecord("?" + open.base() + "^nothing.jpg^snapshot.jpg^video.mjpg"),
       kOkWithPath, "snapshot.jpg"},
      {"MJPEG stream", test::NetworkCameraRecord("?" + open.base() + "^video.mjpg"), kOkWithPath,
       "video.mjpg"},
      {"Basic login",
       test::NetworkCameraRecord("?" + basic.base() + "^snapshot.jpg", "admin", "s3cret"),
       kOkWithPath, "snapshot.jpg"},
      {"Basic, wrong password",
       test::NetworkCameraRecord("?" + basic.base() + "^snapshot.jpg", "admin", "wrong"),
       kAuthNeeded, ""},
      {"Basic, no login", test::NetworkCameraRecord("?" + basic.base() + "^snapshot.jpg"),
       kAuthNeeded, ""},
      {"Digest login",
       test::NetworkCameraRecord("?" + digest.base() + "^snapshot.jpg^cgi-bin/snap.cgi", "admin",
                                 "s3cret"),
       kOkWithPath, "cgi-bin/snap.cgi"},
      {"Digest, wrong password",
       test::NetworkCameraRecord("?" + digest.base() + "^cgi-bin/snap.cgi", "admin", "x"),
       kAuthNeeded, ""},
      {"connection refused",
       test::NetworkCameraRecord("?http://127.0.0.1:" + std::to_string(closed) + "^a.jpg"),
       kNoSuchAddress, ""},
      {"HTML instead of a picture",
       test::NetworkCameraRecord("?" + html.base() + "^snapshot.jpg^missing.jpg"), kNoPicture, ""},
      {"endless headers", test::NetworkCameraRecord("?" + headers.base() + "/snapshot.jpg"),
       kNoPicture, ""},
      {"truncated JPEG", test::NetworkCameraRecord("?" + truncated.base() + "^snapshot.jpg"),
       kBrokenImage, ""},
      {"multi-megabyte JPEG", test::NetworkCameraRecord("?" + huge.base() + "/snapshot.jpg"),
       kBrokenImage, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = RunTest(c.record);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.text, c.text);
    const bool found = c.code == kOk || c.code == kOkWithPath;
    EXPECT_EQ(reply.picture.size(), found ? kPictureBytes : 0u);
    if (found) {
      // The double's scene is bluish: blue above red on average, in blue-green-red order.
      long blue = 0, red = 0;
      for (size_t i = 0; i + 2 < reply.picture.size(); i += 3) {
        blue += static_cast<uint8_t>(reply.picture[i]);
        red += static_cast<uint8_t>(reply.picture[i + 2]);
      }
      EXPECT_GT(blue, red);
    }
  }
}

TEST_F(NetworkCameraTest, TimeoutsProxiesAndCancelling) {
  test::IpCameraDouble camera;
  test::IpCameraDouble slow({"--mode", "slow"});
  test::HttpProxy proxy;
  test::HttpProxy guarded("proxyuser", "proxypass");
  StartService();

  // A test runs at a time: a second one is refused, a cancel ends the first with 301.
  EXPECT_EQ(Px(StartCommand(IpCameraRecordText(
                test::NetworkCameraRecord("?" + slow.base() + "^snapshot.jpg")))),
            "test_start");
  EXPECT_EQ(ParseReply(Px(StartCommand(
                           IpCameraRecordText(test::NetworkCameraRecord("?" + camera.base())))))
                .code,
            kAlreadyRunning);
  EXPECT_EQ(Px(CancelCommand()), "test_cancel");
  EXPECT_EQ(ParseReply(Px(InfoCommand())).code, kCancelled);

  // A camera that never answers ends in a timeout.
  ASSERT_TRUE(test::WaitFor([&] {
    return ParseReply(Px(StartCommand(IpCameraRecordText(
                          test::NetworkCameraRecord("?" + slow.base() + "/snapshot.jpg")))))
               .kind != Reply::Kind::kFinal;
  }));
  Reply final;
  ASSERT_TRUE(test::WaitFor([&] {
    final = ParseReply(Px(InfoCommand()));
    return final.kind == Reply::Kind::kFinal;
  }));
  EXPECT_EQ(final.code, kTimeout);

  // Through the proxy of the settings: a picture; a proxy that wants a login; no proxy at all.
  const IpCameraRecord picture = test::NetworkCameraRecord("?" + camera.base() + "/snapshot.jpg");
  WriteSetting(cfg::kProxyUse, "1");
  WriteSetting(cfg::kProxy, "127.0.0.1:" + std::to_string(proxy.port()));
  EXPECT_EQ(RunTest(picture).code, kOk);
  WriteSetting(cfg::kProxy, "127.0.0.1:" + std::to_string(guarded.port()));
  EXPECT_EQ(RunTest(picture).code, kProxyAuth);
  WriteSetting(cfg::kProxyAuth, "1");
  WriteSetting(cfg::kProxyLogin, EncodeStoredSecret("proxyuser"));
  WriteSetting(cfg::kProxyPassword, EncodeStoredSecret("proxypass"));
  EXPECT_EQ(RunTest(picture).code, kOk);
  WriteSetting(cfg::kProxy, "127.0.0.1:" + std::to_string(test::FreePort()));
  EXPECT_EQ(RunTest(picture).code, kNoRoute);
  // Switched off, the proxy is not used.
  WriteSetting(cfg::kProxyUse, "0");
  EXPECT_EQ(RunTest(picture).code, kOk);
}

TEST_F(NetworkCameraTest, LiveViewShowsNetworkCamerasAndOneDyingLeavesTheOthersStreaming) {
  test::IpCameraDouble snapshots({"--auth", "digest", "--user", "u", "--password", "p"});
  auto stream = std::make_unique<test::IpCameraDouble>();
  WriteSetting(svc::kSimulatedCameras, 1);
  IpCameraRecord first =
      test::NetworkCameraRecord("?" + snapshots.base() + "^snapshot.jpg", "u", "p", 500);
  IpCameraRecord second = test::NetworkCameraRecord("?" + stream->base() + "^video.mjpg");
  second.name = NetworkCameraName(2);
  // A third record that does not decode is left out; the others are served.
  WriteSetting(cfg::kIpCameraCount, 3);
  WriteSetting(cfg::kIpCameras, first.name, EncodeStoredSecret(IpCameraRecordText(first)));
  WriteSetting(cfg::kIpCameras, second.name, EncodeStoredSecret(IpCameraRecordText(second)));
  WriteSetting(cfg::kIpCameras, NetworkCameraName(3), EncodeStoredSecret("broken|record|"));
  StartService();

  std::string list;
  uint8_t type = 0;
  ASSERT_TRUE(session_->Execute("R", list, type));
  EXPECT_EQ(list, std::string("W000Demo camera 1;N001Network camera #1;N002Network camera #2") +
                      std::string("\x00\x01\x02\xff", 4));

  // Quad pictures: tiles 2 and 3 are the network cameras.
  std::string command = "S 0 0 320 240 320 240 0";
  auto picture = [&] {
    const test::PictureReader reader = Picture(command);
    command.clear();
    return reader;
  };
  test::PictureReader quad;
  ASSERT_TRUE(test::WaitFor([&] {
    quad = picture();
    return quad.tiles.size() == 4 && test::Blueness(quad.tiles[1].rgb) > 20 &&
           test::Blueness(quad.tiles[2].rgb) > 20;
  }));
  // Every camera's tile carries the same strips, with the name and the time, over whatever picture
  // it shows: the simulated camera's scene and the network cameras' pictures alike. The fourth
  // slot has no camera: its tile is black.
  const test::PictureReader::Tile& empty = quad.tiles[3];
  EXPECT_EQ(empty.x, 160);
  EXPECT_EQ(empty.y, 120);
  EXPECT_LT(*std::max_element(empty.rgb.begin(), empty.rgb.end()), 16);
  for (size_t camera = 0; camera < 3; ++camera) {
    const test::PictureReader::Tile& tile = quad.tiles[camera];
    SCOPED_TRACE(testing::Message() << "tile at " << tile.x << "," << tile.y);
    const int strip = TileStripHeight(tile.width);
    EXPECT_TRUE(test::LooksLikeStrip(tile.rgb, tile.width, 0, strip));
    EXPECT_TRUE(test::LooksLikeStrip(tile.rgb, tile.width, tile.height - strip, strip));
    EXPECT_FALSE(test::LooksLikeStrip(tile.rgb, tile.width, tile.height / 2, strip));
  }

  // The stream's camera dies: its tile shows no signal, one status raises the failure pop-up flag
  // (not the service failure flag) with a pop-up naming it, and the snapshot camera keeps
  // delivering new pictures.
  stream.reset();
  ASSERT_TRUE(test::WaitFor([&] {
    quad = picture();
    return quad.tiles.size() == 4 && test::Blueness(quad.tiles[2].rgb) < 5;
  }));
  const auto failureFlags = [this] {
    const std::string status = Exchange("PS");
    return status.size() < 3u + kStatusFlagCount
               ? std::string()
               : std::string{status[3 + kFlagFailure], status[3 + kFlagFailurePopup]};
  };
  EXPECT_EQ(failureFlags(), "01");
  EXPECT_EQ(failureFlags(), "00") << "announced once";
  std::string popups;
  for (std::string message = Exchange("PP"); message != ""; message = Exchange("PP")) {
    popups += message + "\n";
  }
  EXPECT_NE(popups.find("POPUP: icoENetwork camera #2 stopped sending pictures."),
            std::string::npos)
      << popups;
  const std::vector<uint8_t> before = quad.tiles[1].rgb;
  ASSERT_TRUE(test::WaitFor([&] {
    quad = picture();
    return quad.tiles.size() == 4 && test::Blueness(quad.tiles[1].rgb) > 20 &&
           quad.tiles[1].rgb != before;
  }));
}

// A network camera added or changed while the service records is read by the running service: the
// recording of the other camera goes on in the same file, the new camera is listed (in no slot)
// and shows its pictures once put in one, and a changed record starts that camera anew.
TEST_F(NetworkCameraTest, ARecordAddedOrChangedIsReadWhileTheOtherCamerasRecordOn) {
  test::IpCameraDouble camera;
  WriteSetting(svc::kSimulatedCameras, 1);
  StartService();
  const std::filesystem::path folder = env_.dataFolder() / "Recordings";
  const auto newest = [&folder] {
    std::filesystem::path found;
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".mkv" && entry.path() > found) found = entry.path();
    }
    return found;
  };
  const auto sizeOf = [](const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? uintmax_t{0} : size;
  };
  EXPECT_EQ(Exchange("PV10"), "PV");
  std::filesystem::path recording;
  ASSERT_TRUE(test::WaitFor([&] {
    recording = newest();
    return !recording.empty() && sizeOf(recording) > 0;
  }));

  IpCameraRecord added = test::NetworkCameraRecord("?" + camera.base() + "^snapshot.jpg");
  WriteSetting(cfg::kIpCameraCount, 1);
  WriteSetting(cfg::kIpCameras, added.name, EncodeStoredSecret(IpCameraRecordText(added)));
  EXPECT_EQ(Exchange(std::string(cmd::kReloadNetworkCamera) + added.name), "PC 1");
  const uintmax_t atReload = sizeOf(recording);
  std::string list;
  uint8_t type = 0;
  ASSERT_TRUE(session_->Execute("R", list, type));
  EXPECT_EQ(list, std::string("W000Demo camera 1;N001Network camera #1") +
                      std::string("\x00\xff\xff\xff", 4));
  // Not cut: the file being written grows on (unless its minute ended, when the next one begins).
  EXPECT_TRUE(test::WaitFor([&] { return sizeOf(recording) > atReload || newest() != recording; }));
  EXPECT_EQ(Exchange("PS").substr(3 + kFlagManualRecording, 1), "1");

  EXPECT_EQ(Exchange("PD11"), "PD " + std::string("\x00\x01\xff\xff", 4));
  std::string command = "S 0 0 320 240 320 240 2";
  const auto blueness = [&] {
    const test::PictureReader reader = Picture(command);
    command.clear();
    return reader.tiles.size() == 1 ? test::Blueness(reader.tiles[0].rgb) : 0;
  };
  ASSERT_TRUE(test::WaitFor([&] { return blueness() > 20; }));

  // The record now points at a closed port: the camera is started anew and stops sending.
  added.addressList = "?http://127.0.0.1:" + std::to_string(test::FreePort()) + "^a.jpg";
  added.address = added.addressList.substr(1);
  WriteSetting(cfg::kIpCameras, added.name, EncodeStoredSecret(IpCameraRecordText(added)));
  EXPECT_EQ(Exchange(std::string(cmd::kReloadNetworkCamera) + added.name), "PC 1");
  EXPECT_TRUE(test::WaitFor([&] { return blueness() < 5; }));
  Exchange("E");

  // Only records that exist, and only as network cameras, are read.
  EXPECT_EQ(Exchange(std::string(cmd::kReloadNetworkCamera) + "Network camera #7").substr(0, 5),
            "PC 0 ");
  EXPECT_EQ(Exchange(std::string(cmd::kReloadNetworkCamera) + "Demo camera 1").substr(0, 5),
            "PC 0 ");
  EXPECT_EQ(Exchange("PV00"), "PV");
}

TEST_F(NetworkCameraTest, BrokenCamerasFailOneByOneAndTheServiceServesOn) {
  test::IpCameraDouble truncated({"--mode", "truncated"});
  test::IpCameraDouble headers({"--mode", "headers"});
  test::IpCameraDouble noBoundaries({"--mode", "html"});
  WriteSetting(svc::kSimulatedCameras, 1);
  WriteSetting(cfg::kEmail, "ann@example.com");
  const std::vector<IpCameraRecord> records = {
      test::NetworkCameraRecord("?" + truncated.base() + "^snapshot.jpg"),
      test::NetworkCameraRecord("?" + headers.base() + "^snapshot.jpg"),
      test::NetworkCameraRecord("?" + noBoundaries.base() + "^video.mjpg"),
  };
  WriteSetting(cfg::kIpCameraCount, 3);
  for (size_t i = 0; i < records.size(); ++i) {
    WriteSetting(cfg::kIpCameras, NetworkCameraName(static_cast<int>(i + 1)),
                 EncodeStoredSecret(IpCameraRecordText(records[i])));
  }
  const auto stored = ReadSection(cfg::kIpCameras);
  StartService();

  // Every camera is reported failed, one pop-up each in a person's words; the cause, in the words
  // of the protocol, goes to the log.
  std::string popups;
  ASSERT_TRUE(test::WaitFor([&] {
    Exchange("PS");
    for (std::string message = Exchange("PP"); !message.empty(); message = Exchange("PP")) {
      popups += message + "\n";
    }
    return popups.find("Network camera #3") != std::string::npos;
  })) << popups;
  for (int camera = 1; camera <= 3; ++camera) {
    EXPECT_NE(
        popups.find("Network camera #" + std::to_string(camera) + " stopped sending pictures"),
        std::string::npos)
        << popups;
  }
  const std::string log = env_.appdata().read("Orvane/Orvane/orvane_server.log");
  for (const char* cause :
       {"Network camera #1 has stopped working: the picture does not decode",
        "Network camera #2 has stopped working: the response headers are longer",
        "Network camera #3 has stopped working: no whole picture came in time"}) {
    EXPECT_NE(log.find(cause), std::string::npos) << cause;
  }
  // The service serves on: the quad view still comes whole, the simulated camera in it.
  EXPECT_EQ(Picture("S 0 0 320 240 320 240 0").tiles.size(), 4u);
  // Nothing of the settings was lost.
  EXPECT_EQ(ReadSection(cfg::kIpCameras), stored);
  EXPECT_EQ(ReadSetting(cfg::kEmail), "ann@example.com");
}

}  // namespace
}  // namespace orvane
