// An RTSP camera recorded by the real service as it sends its stream: the minute files hold its
// H.264 track at the camera's size beside the simulated camera's JPEG track, they play back, and
// they export both as recorded and re-encoded.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ip_camera_record.h"
#include "base/settings.h"
#include "export/video_exporter.h"
#include "service_settings.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/service_session.h"
#include "support/live_service.h"
#include "support/loopback_socket.h"
#include "support/orvanectl_runner.h"
#include "support/rtsp_camera_double.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RtspRecordingTest : public ::testing::Test, protected test::LiveService {
 protected:
  void SetUp() override {
    if (!test::RtspCameraDouble::Available()) GTEST_SKIP() << test::RtspCameraDouble::kMissing;
    InitFolders();
  }

  fs::path Folder() const { return env_.dataFolder() / "Recordings"; }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    if (!fs::exists(Folder())) return files;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      if (entry.path().extension() == ".mkv") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string Log() const { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); }
  // ffprobe's output; a file still being written may not be readable yet (`mayFail`).
  static std::string Probe(const std::vector<std::string>& arguments, bool mayFail = false) {
    std::vector<std::string> command = {"ffprobe", "-v", "error"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = test::RunCommand(command);
    if (!mayFail) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    return result.exitCode == 0 ? result.out : std::string();
  }
  std::string Export(const std::string& fields) {
    EXPECT_EQ(Exchange("PY " + fields + "|window=1|hour=0|textRecording=R|textStartedAt=S|" +
                       "textDuration=D"),
              "PY started");
    std::string state;
    EXPECT_TRUE(test::WaitFor(
        [&] {
          state = Exchange("PY stop=0");
          return state.rfind("PY progress ", 0) != 0;
        },
        60s));
    return state;
  }

  test::IsolatedEnvironment env_;
};

TEST_F(RtspRecordingTest, RecordsTheStreamAsItArrivesPlaysAndExportsIt) {
  test::RtspCameraDouble camera({"--size", "640x360"});
  WriteSetting(svc::kSimulatedCameras, 1);
  IpCameraRecord record;
  record.addressList = "?" + camera.base() + "^stream1";
  record.address = camera.base();
  record.name = NetworkCameraName(1);
  WriteSetting(cfg::kIpCameraCount, 1);
  WriteSetting(cfg::kIpCameras, record.name, EncodeStoredSecret(IpCameraRecordText(record)));
  StartService();

  // The camera streams (its tile in the quad view shows its scene) before recording starts, so
  // that every file holds its stream.
  std::string live = "S 0 0 320 240 320 240 0";
  ASSERT_TRUE(test::WaitFor(
      [&] {
        const test::PictureReader quad = Picture(live);
        live.clear();
        return quad.tiles.size() == 4 && test::Blueness(quad.tiles[1].rgb) > 20;
      },
      30s));

  // Record until the file holds a few seconds of the camera, then stop and let it be finished.
  Exchange("PV10");
  ASSERT_TRUE(test::WaitFor(
      [&] {
        const auto files = Files();
        if (files.empty()) return false;
        // Pictures of the JPEG camera and of the stream in the newest file.
        const std::string out = Probe({"-count_packets", "-show_entries", "stream=nb_read_packets",
                                       "-of", "csv=p=0", files.back().string()},
                                      true);
        const size_t line = out.find('\n');
        return line != std::string::npos && std::atoi(out.c_str()) >= 10 &&
               std::atoi(out.c_str() + line + 1) >= 45;
      },
      60s));
  Exchange("PV00");
  ASSERT_TRUE(
      test::WaitFor([&] { return Log().find("stream packets into") != std::string::npos; }));

  const std::vector<fs::path> files = Files();
  ASSERT_FALSE(files.empty());
  const fs::path minute = files.back();
  EXPECT_EQ(Probe({"-show_entries", "stream=codec_name,width,height:stream_tags=SLOT", "-of",
                   "csv=p=0", minute.string()}),
            "mjpeg,320,240,1\nh264,640,360,2\n")
      << "the camera's own stream beside the simulated camera's JPEGs";
  EXPECT_EQ(Probe({"-select_streams", "v:1", "-show_entries", "packet=flags", "-of", "csv=p=0",
                   "-read_intervals", "%+#1", minute.string()})
                .substr(0, 1),
            "K")
      << "the track begins with a key frame";
  // Every picture of the stream decodes whole.
  const auto decode = test::RunCommand(
      {"ffmpeg", "-v", "warning", "-i", minute.string(), "-map", "0:1", "-f", "null", "-"});
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_EQ(decode.err, "");

  // Playback shows the camera's pictures in its slot.
  const std::string key = minute.filename().string().substr(0, 12);
  std::string description;
  uint8_t type = 0;
  ASSERT_TRUE(session_->Execute("V 0 0 320 240 320 240 1 " + key, description, type));
  ASSERT_EQ(type, 7) << description;
  const uint32_t frames = test::LittleEndian32(description, 10);
  EXPECT_GE(frames, 10u);
  Picture("V " + std::to_string(frames - 3));
  const test::PictureReader single = Picture("X 2");
  ASSERT_EQ(single.tiles.size(), 1u);
  EXPECT_GT(test::Blueness(single.tiles[0].rgb), 20);
  Exchange("E");

  // Export as recorded copies the camera's pictures; re-encoded, it paints the run's frames.
  const std::string copy = env_.appdata().str() + "/copy.avi";
  EXPECT_EQ(Export("camera=2|codecFCC=" + std::to_string(VideoExporter::kAsRecordedFourCC) +
                   "|asRecorded=1|filename=" + copy + "|records=" + key),
            "PY success");
  EXPECT_EQ(Probe({"-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", copy}),
            "h264,640,360\n");
  const std::string xvid = env_.appdata().str() + "/xvid.avi";
  EXPECT_EQ(Export("camera=2|codecFCC=1145656920|filename=" + xvid + "|records=" + key),
            "PY success");
  EXPECT_EQ(Probe({"-count_frames", "-show_entries",
                   "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", xvid}),
            "mpeg4,320,240," + std::to_string(frames) + "\n");
}

}  // namespace
}  // namespace orvane
