// Recording with the real service: record, list, play, seek, export, and a service killed while
// recording.

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "recording/recording_names.h"
#include "servicelink/service_session.h"
#include "support/orvanectl_runner.h"
#include "support/service_link_rig.h"
#include "support/service_process.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Minute kind in a 389-byte day record.
int KindAt(const std::string& record, int hour, int minute) {
  // Each day record starts with 5 bytes, then gives every hour 16 bytes, which makes 5 + 24 * 16 =
  // 389. Each byte holds four minutes at 2 bits each, lowest bits first. For example, hour 3
  // minute 10 reads byte 5 + 48 + 2 = 55, shifted right by 2 * 2 = 4 and masked to 0..3.
  return (uint8_t(record[5 + 16 * hour + minute / 4]) >> (2 * (minute % 4))) & 3;
}

// Every test gets its own isolated environment and a free port. Exchange, Picture, Frames and
// Record all use session_, so StartService must run before any of them.
class RecordingTest : public ::testing::Test {
 protected:
  RecordingTest() { InitFolders(); }

  // The session opens on the same port as the service it just started. A failed ASSERT here leaves
  // only this helper, not the calling test.
  void StartService() {
    service_ = std::make_unique<test::ServiceProcess>(port_);
    ASSERT_TRUE(service_->listening());
    session_ = std::make_unique<ServiceSession>(port_);
    ASSERT_TRUE(session_->Open());
  }

  // type goes in as the request's type and comes back as whatever Execute leaves in it. Callers
  // read it as the reply's kind: 7 describes a recording, 8 refuses one, 9 is a day list, 1 means
  // more of a picture follows and 4 ends one.
  std::pair<uint8_t, std::string> Exchange(const std::string& command, uint8_t type = 0) {
    std::string reply;
    EXPECT_TRUE(session_->Execute(command, reply, type)) << command;
    return {type, reply};
  }

  // A whole picture, beginning with the reply to the command, read as the panel reads it.
  test::PictureReader Picture(const std::string& command, uint8_t type = 0) {
    // While the reply kind stays 1, bare polls fetch the rest of the picture. That allows at most
    // 9 exchanges, and the last one must be kind 4.
    auto reply = Exchange(command, type);
    test::PictureReader reader;
    reader.Read(reply.second);
    for (int i = 0; i < 8 && reply.first == 1; ++i) {
      reply = Exchange("");
      reader.Read(reply.second);
    }
    EXPECT_EQ(reply.first, 4) << command;
    EXPECT_EQ(reader.faults, 0) << command;
    return reader;
  }

  // This is the same path the service must write into the video folder setting, with a trailing
  // slash.
  fs::path Folder() const { return env_.dataFolder() / "Recordings"; }
  // Only .mkv files count. Their names begin with a local time written as year, month, day, hour,
  // minute and second, so sorting by name sorts by time and back() is the newest file.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (!fs::exists(Folder())) return names;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      if (entry.path().extension() == ".mkv") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Log() const { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); }
  // Each "Recorded " line in the log marks a finished file. Record compares the count before and
  // after it stops recording.
  size_t Closed() const {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find("Recorded "); at != std::string::npos;
         at = log.find("Recorded ", at + 1)) {
      ++n;
    }
    return n;
  }

  // Frames of the recording named by the key, or 0 when it cannot be opened.
  uint32_t Frames(const std::string& key) {
    // A 15-byte reply of kind 7 carries the frame count as a little-endian value at offset 10. Any
    // other reply yields 0, which keeps the wait in Record polling.
    const auto reply = Exchange("V 0 0 320 240 320 240 1 " + key);
    // Playback is ended right after the description is read.
    Exchange("E");
    return reply.first == 7 && reply.second.size() == 15 ? test::LittleEndian32(reply.second, 10)
                                                         : 0;
  }

  // Records until the run of the newest hour's first file holds at least `frames` frames beyond
  // `after`, then stops and waits for the file to be finished. Returns the run key.
  std::string Record(uint32_t frames, uint32_t after = 0) {
    // The count is taken before "PV10" starts recording, so a "Recorded " line that is already
    // there cannot satisfy the wait below.
    const size_t closed = Closed();
    Exchange("PV10");
    std::string key;
    EXPECT_TRUE(test::WaitFor([&] {
      const auto files = Files();
      if (files.empty()) return false;
      // A run stays within its hour: when recording crossed into a new hour, the run that grows
      // is the one starting at the first file of the newest hour.
      const std::string hour = files.back().substr(0, 10);
      key = (*std::find_if(files.begin(), files.end(), [&](const std::string& name) {
              return name.starts_with(hour);
            })).substr(0, 12);
      return Frames(key) >= after + frames;
    }));
    // After "PV00" stops recording, the helper waits for a new "Recorded " line, so the returned
    // run is a finished file.
    Exchange("PV00");
    EXPECT_TRUE(test::WaitFor([&] { return Closed() > closed; }));
    return key;
  }

  test::IsolatedEnvironment env_;
  uint16_t port_ = test::FreePort();
  std::unique_ptr<test::ServiceProcess> service_;
  std::unique_ptr<ServiceSession> session_;
};

TEST_F(RecordingTest, RecordsListsPlaysSeeksAndForgetsDeletedFiles) {
  StartService();
  // The service writes its recordings folder into the settings when it starts.
  EXPECT_EQ(ReadSetting(cfg::kVideoDir), Folder().string() + "/") << "the folder is made known";
  const std::string key = Record(15);
  EXPECT_EQ(Exchange("PS").second.substr(3 + 7, 1), "0");

  const RecordingKey minute = *ParseRecordingKey(key);
  // The first 8 characters of the key are the day. The recorded minute must show as kind 1 in that
  // day's record.
  const auto list = Exchange("L " + key.substr(0, 8) + ":0:0");
  EXPECT_EQ(list.first, 9);
  ASSERT_EQ(list.second.size(), 389u);
  EXPECT_EQ(KindAt(list.second, minute.hour, minute.minute), 1);

  const auto description = Exchange("V 0 0 320 240 320 240 1 " + key);
  ASSERT_EQ(description.first, 7) << description.second;
  const uint32_t frames = test::LittleEndian32(description.second, 10);
  EXPECT_GE(frames, 15u);
  EXPECT_EQ(description.second[14], 0) << "four cameras";

  const test::PictureReader first = Picture("");
  EXPECT_EQ(first.frameIndex, 0);
  EXPECT_EQ(first.tiles.size(), 4u);
  ASSERT_TRUE(first.frameTime);
  EXPECT_EQ(first.frameTime->minute, minute.minute);
  // The picture above was the first one after opening, so a poll of kind 0 returns kind 0 and the
  // frame stays put.
  EXPECT_EQ(Exchange("").first, 0) << "a bare poll after the first picture moves nothing";
  EXPECT_EQ(Picture("", 1).frameIndex, 1);
  // The step is relative: from frame 1, a step of 5 gives frame 6. "V 3" then jumps to an absolute
  // frame.
  EXPECT_EQ(Picture("V 0 0 320 240 320 240 5").frameIndex, 6);
  EXPECT_EQ(Picture("V 3").frameIndex, 3);
  // From frame 3, a step of -2 gives frame 1. The next kind-1 poll would give -1, which is held at
  // 0.
  EXPECT_EQ(Picture("V 0 0 320 240 320 240 -2").frameIndex, 1);
  EXPECT_EQ(Picture("", 1).frameIndex, 0) << "backwards stops at the first frame";
  // A single camera comes back as one tile, 320 pixels wide, and the frame position is kept.
  const test::PictureReader camera = Picture("X 2");
  EXPECT_EQ(camera.frameIndex, 0);
  ASSERT_EQ(camera.tiles.size(), 1u);
  EXPECT_EQ(camera.tiles[0].width, 320);
  // An index past the end is held at the last frame.
  EXPECT_EQ(Picture("V 99999999").frameIndex, frames - 1);
  Exchange("E");

  // The panel deletes a run by file name; the service sees it at once.
  for (const std::string& name : Files()) {
    // Every file of the key's hour is removed. After that, the minute lists as kind 0 and opening
    // the key is refused with kind 8.
    if (name.starts_with(key.substr(0, 10))) fs::remove(Folder() / name);
  }
  EXPECT_EQ(KindAt(Exchange("L " + key.substr(0, 8) + ":0:0").second, minute.hour, minute.minute),
            0);
  EXPECT_EQ(Exchange("V 0 0 320 240 320 240 1 " + key).first, 8);
}

TEST_F(RecordingTest, ExportsWithTwoCodecsIntoFilesFFmpegReadsWhole) {
  StartService();
  const std::string key = Record(15);
  const uint32_t frames = Frames(key);
  struct Case {
    int camera;
    uint32_t fourCC;
    const char* codec;
    int width, height;
  };
  // Camera 2 alone gives 320x240 with a non-zero codec code, which ffprobe must name mpeg4. Camera
  // 0 gives 640x480, twice 320x240 each way, and code 0 must come out as rawvideo.
  for (const Case& c : {Case{2, 0x44495658, "mpeg4", 320, 240}, Case{0, 0, "rawvideo", 640, 480}}) {
    const std::string file = env_.appdata().str() + "/export " + c.codec + ".avi";
    EXPECT_EQ(Exchange("PY camera=" + std::to_string(c.camera) + "|codecFCC=" +
                       std::to_string(c.fourCC) + "|window=1|filename=" + file + "|records=" + key +
                       "|hour=0|textRecording=Recording:|textStartedAt=Started at:|" +
                       "textDuration=Duration:")
                  .second,
              "PY started");
    std::string state;
    // "PY stop=0" is polled until the reply no longer starts with "PY progress ", within twice the
    // usual deadline. The last state must then be success.
    EXPECT_TRUE(test::WaitFor(
        [&] {
          state = Exchange("PY stop=0").second;
          return state.rfind("PY progress ", 0) != 0;
        },
        2 * test::kDeadline));
    EXPECT_EQ(state, "PY success") << c.codec;

    // ffprobe counts the frames it decodes, and that count must equal the service's own frame
    // count. The ffmpeg run below must decode the whole file and print no error.
    const auto probe =
        test::RunCommand({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                          "default=noprint_wrappers=1", file});
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    EXPECT_EQ(probe.out, std::string("codec_name=") + c.codec + "\nwidth=" +
                             std::to_string(c.width) + "\nheight=" + std::to_string(c.height) +
                             "\nnb_read_frames=" + std::to_string(frames) + "\n");
    const auto decode = test::RunCommand({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_EQ(decode.err, "") << c.codec;
  }
}

TEST_F(RecordingTest, AServiceKilledWhileRecordingKeepsWhatItRecorded) {
  StartService();
  const std::string key = Record(10);
  const uint32_t closed = Frames(key);
  Exchange("PV10");
  // Recording resumes until a second file exists and the run has at least 10 frames beyond what
  // was already closed. The kill then interrupts a file that is still being written.
  ASSERT_TRUE(test::WaitFor([&] { return Files().size() >= 2 && Frames(key) >= closed + 10; }));
  service_->Kill();
  // And a file that a crash left without a single picture, long enough ago.
  const std::string broken = key + "59_1_9.mkv";
  env_.appdata().write("Orvane/Orvane/Recordings/" + broken, std::string("\x1A\x45\xDF\xA3", 4));
  // The file's modification time is set 60 seconds back, so it counts as left by a crash long
  // enough ago.
  const time_t then = time(nullptr) - 60;
  const utimbuf times{then, then};
  utime((Folder() / broken).c_str(), &times);

  StartService();
  const RecordingKey minute = *ParseRecordingKey(key);
  // After the restart, the minute is still listed even though one of its files cannot be read, and
  // the log names that file.
  EXPECT_EQ(KindAt(Exchange("L " + key.substr(0, 8) + ":0:0").second, minute.hour, minute.minute),
            1);
  EXPECT_NE(Log().find("Recording file " + broken + " cannot be read"), std::string::npos);
  const auto description = Exchange("V 0 0 320 240 320 240 1 " + key);
  ASSERT_EQ(description.first, 7);
  const uint32_t frames = test::LittleEndian32(description.second, 10);
  // The killed file must add at least 5 frames beyond the closed part. Every third frame is then
  // fetched by absolute index and must arrive whole, with four tiles.
  EXPECT_GE(frames, closed + 5) << "the killed file plays up to its last whole second";
  for (uint32_t i = 0; i < frames; i += 3) {
    const test::PictureReader picture = Picture("V " + std::to_string(i));
    EXPECT_EQ(picture.frameIndex, i);
    EXPECT_EQ(picture.tiles.size(), 4u);
  }
  EXPECT_EQ(Picture("V " + std::to_string(frames - 1)).frameIndex, frames - 1);
}

TEST_F(RecordingTest, RetentionAndGalleryFollowTheSettingsReadAtStart) {
  const fs::path recordings = env_.appdata().path() / "rec";
  const fs::path gallery = env_.appdata().path() / "gal";
  // All of these settings are written before StartService, because the service reads them when it
  // starts.
  WriteSetting(cfg::kVideoDir, recordings.string() + "/");
  WriteSetting(cfg::kExpireDays, 2);
  WriteSetting(cfg::kGalleryEnabled, true);
  WriteSetting(cfg::kGalleryInterval, 1);
  WriteSetting(cfg::kGalleryStorageDays, 1);
  WriteSetting(cfg::kGalleryDir, gallery.string());
  auto named = [](std::chrono::hours ago, const char* rest) {
    const LocalStamp t = ToLocalStamp(std::chrono::system_clock::now() - ago);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return stamp + std::string(rest);
  };
  const std::string oldRecording = named(240h, "_1.mkv");
  const std::string recentRecording = named(1h, "_1.mkv");
  const std::string oldPicture = named(72h, "_1_Demo_camera_1.jpg");
  for (const std::string& name : {oldRecording, recentRecording, std::string("readme.txt")}) {
    env_.appdata().write("rec/" + name, "x");
  }
  for (const std::string& name : {oldPicture, std::string("family.jpg")}) {
    env_.appdata().write("gal/" + name, "x");
  }

  StartService();
  // Recordings expire after 2 days: the 240-hour-old file goes and the 1-hour-old one stays.
  // "readme.txt" does not match the recording name pattern, so it stays.
  EXPECT_TRUE(test::WaitFor([&] { return !fs::exists(recordings / oldRecording); }));
  EXPECT_TRUE(fs::exists(recordings / recentRecording));
  EXPECT_TRUE(fs::exists(recordings / "readme.txt"));
  // The gallery keeps pictures for 1 day, so the 72-hour-old picture must go. The wait also needs
  // exactly four "_Demo_camera_" pictures there, while "family.jpg" is left alone.
  EXPECT_TRUE(test::WaitFor([&] {
    size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(gallery)) {
      pictures += entry.path().filename().string().find("_Demo_camera_") != std::string::npos;
    }
    return pictures == 4 && !fs::exists(gallery / oldPicture);
  }));
  EXPECT_TRUE(fs::exists(gallery / "family.jpg"));
}

// The panel's own poller and preview composer playing a recording of the real service.
TEST_F(RecordingTest, ThePanelsComposerPlaysForwardsBackwardsAndSingleFrames) {
  StartService();
  const std::string key = Record(20);
  // Destroying the test's own session leaves the rig's poller as the only client of the service.
  session_.reset();

  test::SpyLink link;
  test::ServiceLinkRig rig(link, port_);
  std::atomic<int> badTiles{0};
  // Each tile is checked only for a JPEG header that turbojpeg can read.
  link.SetHandler([&](const test::SpyLink::Message& m) -> intptr_t {
    if (m.code == WM_PICTURE_TILE) {
      const std::string jpeg = rig.composer.PendingTile();
      tjhandle handle = tjInitDecompress();
      int w = 0, h = 0, sub = 0, space = 0;
      if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.data()),
                              jpeg.size(), &w, &h, &sub, &space) != 0) {
        ++badTiles;
      }
      tjDestroy(handle);
    }
    return 0;
  });
  ASSERT_TRUE(rig.poller->Start());
  rig.composer.StartPlayback(key, 1, true);
  ASSERT_TRUE(link.WaitFor(WM_RECORD_PARAMETERS));
  ASSERT_TRUE(link.WaitFor(WM_PICTURE_DONE));
  auto playback = rig.composer.Playback();
  ASSERT_TRUE(playback);
  const uint32_t frames = playback->FrameCount();
  EXPECT_GE(frames, 20u);
  EXPECT_EQ(playback->FrameIndex(), 0u);
  // A 200 ms picture period means 5 pictures a second.
  EXPECT_EQ(rig.composer.PicturePeriod(), 200);

  // Running forward 4 frames a step must stop at the last frame. A step of -64 then must stop at
  // frame 0.
  rig.composer.StepFrames(PreviewComposer::kRunning, 4);
  rig.composer.SetRunning(true);
  EXPECT_TRUE(test::WaitFor([&] { return playback->FrameIndex() == frames - 1; }));
  rig.composer.StepFrames(PreviewComposer::kRunning, -64);
  EXPECT_TRUE(test::WaitFor([&] { return playback->FrameIndex() == 0; }));
  rig.composer.SetRunning(false);
  // With running off, frame 7 is requested and one single frame is asked for. The playback
  // position must then land exactly on frame 7.
  rig.composer.RequestFrame(7, false);
  rig.composer.AskSingleFrame();
  EXPECT_TRUE(test::WaitFor([&] { return playback->FrameIndex() == 7; }));
  rig.composer.StopPreview();
  rig.poller->Stop();
  EXPECT_EQ(badTiles, 0);
}

}  // namespace
}  // namespace orvane
