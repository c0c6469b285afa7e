// The recording engine writing minute files at moments a test chooses, and their playback as the
// panel asks for it.

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <utime.h>

#include <filesystem>

#include "local_service_state.h"
#include "recording/recording_engine.h"
#include "recording/recording_store.h"
#include "service_event_log.h"
#include "session/command_handler.h"
#include "session/playback_view.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"

namespace orvane {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Two seconds before a minute boundary; at the 200 ms frame period the tests expect, frames 0 to 9
// fall in the first minute and frame 10 starts the next.
const auto kStart = FromLocalStamp({2024, 5, 6, 14, 29, 58, 0});

class RecordingPlaybackTest : public ::testing::Test {
 protected:
  // Reads a whole picture, starting with the reply given, as the panel does.
  test::PictureReader Picture(PlaybackView& view, CommandReply reply) {
    test::PictureReader reader;
    reader.Read(reply.payload);
    // Polls for at most eight more parts, so a picture that needs more than nine parts fails the
    // check on the last reply type.
    for (int i = 0; i < 8 && reply.type == kReplyPicturePart; ++i) {
      reply = view.NextPart(kRequestCommand);
      reader.Read(reply.payload);
    }
    EXPECT_EQ(reply.type, kReplyPictureLast);
    EXPECT_EQ(reader.faults, 0);
    return reader;
  }
  // Reads four bytes little-endian; the top byte is widened to uint32_t before the shift by 24, so
  // it does not go into the sign bit of an int. Bytes 05 00 00 00 give 5.
  static uint32_t U32(const std::string& s, size_t at) {
    return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      // Names begin with the time of the file's first frame, so sorting puts them in time order.
      if (entry.path().extension() == ".mkv") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Decoded pixels of a whole JPEG.
  static std::vector<uint8_t> Pixels(const std::string& jpeg) {
    // The output buffer is fixed at 320x240 RGB, and a pitch of 0 makes turbojpeg use width times
    // 3; the JPEG must have that size.
    tjhandle handle = tjInitDecompress();
    std::vector<uint8_t> rgb(320 * 240 * 3);
    tjDecompress2(handle, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                  rgb.data(), 320, 0, 240, TJPF_RGB, 0);
    tjDestroy(handle);
    return rgb;
  }

  test::TempDir dir_;
  ServiceEventLog log_{(dir_ / "service.log").string()};
  test::SimulatedCameras cameras_;
  // The engine writes into dir_ and the store reads from the same folder, so what one records the
  // other can play.
  RecordingEngine engine_{dir_.str(), cameras_, &log_};
  RecordingStore store_{dir_.str(), &log_};
};

TEST_F(RecordingPlaybackTest, PlaysFrameExactlyAcrossMinuteFiles) {
  engine_.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
  // 25 frames at 200 ms: 10 in the first minute and 15 in the next, which gives two minute files.
  test::RecordFrames(engine_, kStart, 25);  // 10 frames in minute 29, 15 in minute 30
  engine_.Close();
  EXPECT_EQ(Files(), (std::vector<std::string>{"20240506142958_1.mkv", "20240506143000_1.mkv"}));

  PlaybackView view(store_, &log_);
  // A ten-digit key names a whole hour, so the run covers both minute files.
  const CommandReply description = view.Open("2024050614", 1);
  ASSERT_EQ(description.type, kReplyPlayback) << description.payload;
  ASSERT_EQ(description.payload.size(), PlaybackView::kDescriptionSize);
  EXPECT_EQ(description.payload.substr(0, 6), std::string("\x40\x01\xF0\x00\x05\x00", 6));
  // 25 frames of 200 ms make 5 seconds.
  EXPECT_EQ(U32(description.payload, 6), 5u) << "seconds";
  EXPECT_EQ(U32(description.payload, 10), 25u) << "frames";
  EXPECT_EQ(description.payload[14], 0) << "four cameras: the quad view";

  // The first picture after opening is frame 0, asked for by a bare poll; a second bare poll
  // moves nothing; a picture request moves one step.
  test::PictureReader first = Picture(view, view.NextPart(kRequestCommand));
  EXPECT_EQ(first.frameIndex, 0);
  ASSERT_TRUE(first.frameTime);
  EXPECT_EQ(first.frameTime->minute, 29);
  EXPECT_EQ(first.frameTime->second, 58);
  EXPECT_EQ(first.frameTime->millisecond, 0);
  ASSERT_EQ(first.tiles.size(), 4u);
  for (const auto& tile : first.tiles) EXPECT_EQ(tile.width, 160);
  // A second bare poll gets text instead of a picture, so the frame does not move.
  EXPECT_EQ(view.NextPart(kRequestCommand).type, kReplyText);
  EXPECT_EQ(Picture(view, view.NextPart(kRequestPicture)).frameIndex, 1);

  struct Move {
    const char* what;
    std::function<CommandReply()> command;
    int64_t frame;
    int second, millisecond;
  };
  // Steps are remembered: after SetStep(-2) takes frame 10 to 8, a picture request repeats -2 and
  // gives 6 at 59.200 (6 x 200 ms after 58.000). Seeking beyond the end clamps to frame 24, which
  // is 4800 ms after the start, at 02.800.
  const Move moves[] = {
      {"seek to the last frame of minute 29", [&] { return view.Seek(9); }, 9, 59, 800},
      {"one step on: the first of minute 30", [&] { return view.SetStep(1); }, 10, 0, 0},
      {"two back: into minute 29 again", [&] { return view.SetStep(-2); }, 8, 59, 600},
      {"a picture request repeats the step", [&] { return view.NextPart(kRequestPicture); }, 6, 59,
       200},
      {"far past the end: the last frame", [&] { return view.Seek(1'000'000'000); }, 24, 2, 800},
      {"a step past the end stays there", [&] { return view.SetStep(64); }, 24, 2, 800},
      {"a step before the start: frame 0", [&] { return view.SetStep(-64); }, 0, 58, 0},
  };
  for (const Move& move : moves) {
    // Each command's reply is the first part of a picture, and Picture reads it to the end.
    const test::PictureReader picture = Picture(view, move.command());
    EXPECT_EQ(picture.frameIndex, move.frame) << move.what;
    ASSERT_TRUE(picture.frameTime) << move.what;
    EXPECT_EQ(picture.frameTime->second, move.second) << move.what;
    EXPECT_EQ(picture.frameTime->millisecond, move.millisecond) << move.what;
  }

  // One camera: its recorded picture as it was stored, in one full-size tile.
  view.Seek(12);
  const test::PictureReader single = Picture(view, view.ShowCamera(3));
  EXPECT_EQ(single.frameIndex, 12);
  ASSERT_EQ(single.tiles.size(), 1u);
  EXPECT_EQ(single.tiles[0].width, 320);
  // The test relies on the simulated cameras giving the same picture for the same slot and time,
  // so re-capturing frame 12 gives the stored JPEG.
  const auto captured = cameras_.Capture(3, kStart + 12 * test::kFramePeriod);
  EXPECT_EQ(single.tiles[0].rgb, Pixels(captured->jpeg));
  // Camera 5 is refused, while 3 here and 4 in a later test are accepted.
  EXPECT_EQ(view.ShowCamera(5).type, kReplyRefusal);

  // A run begins at its key's minute and goes on through the following minutes.
  PlaybackView run(store_, &log_);
  // Starting at the later minute leaves only its 15 frames; starting at the earlier minute gives
  // all 25.
  EXPECT_EQ(U32(run.Open("202405061430", 1).payload, 10), 15u);
  EXPECT_EQ(U32(run.Open("202405061429", 1).payload, 10), 25u);
}

TEST_F(RecordingPlaybackTest, BadKeysAndMissingRecordingsAreRefused) {
  PlaybackView view(store_, &log_);
  // Too short, a non-digit, eleven digits, letters, and a well-formed hour key for which nothing
  // is recorded.
  for (const char* key : {"20240506", "2024050614x", "20240506146", "abcdefghijkl", "2024050614"}) {
    const CommandReply reply = view.Open(key, 1);
    EXPECT_EQ(reply.type, kReplyRefusal) << key;
    EXPECT_FALSE(reply.payload.empty()) << key;
    // A refused open leaves the view closed, so the calls that follow have nothing to act on.
    EXPECT_FALSE(view.open()) << key;
  }
  EXPECT_EQ(view.SetStep(1).type, kReplyRefusal) << "nothing open";
  EXPECT_EQ(view.Seek(0).type, kReplyRefusal);
  EXPECT_EQ(view.ShowCamera(0).type, kReplyRefusal);
}

TEST_F(RecordingPlaybackTest, NewFilesBeginWithChangedCamerasOrKind) {
  std::vector<RecordingStatus> statuses;
  engine_.SetStatusListener([&](const RecordingStatus& s) { statuses.push_back(s); });
  engine_.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
  // Five frames starting two seconds after kStart, which puts them at 00.0 to 00.8 in the new
  // minute.
  test::RecordFrames(engine_, kStart + std::chrono::seconds(2), 5);  // 14:30:00.0 - 00.8
  // A change in the number of cameras starts a new file at the next frame.
  cameras_.SetCameras(2);
  test::RecordFrames(engine_, kStart + std::chrono::seconds(3), 5);  // 01.0 - 01.8
  // Adding motion recording for one slot changes the recording kind, and its file gets suffix _2.
  engine_.Start(RecordingCause::kMotion, 0b10);
  test::RecordFrames(engine_, kStart + std::chrono::seconds(4), 5);  // 02.0 - 02.8
  engine_.Stop(RecordingCause::kManual, RecordingEngine::kAllSlots);
  engine_.Stop(RecordingCause::kMotion, RecordingEngine::kAllSlots);
  // With both causes stopped, the next tick closes the file.
  engine_.Tick(kStart + std::chrono::seconds(5));  // nothing wanted: the file is finished
  EXPECT_TRUE(engine_.ActiveFile().empty());
  EXPECT_EQ(Files(), (std::vector<std::string>{"20240506143000_1.mkv", "20240506143001_1.mkv",
                                               "20240506143002_2.mkv"}));
  // One status for each change: manual on, motion added, manual off, then everything off.
  EXPECT_EQ(statuses, (std::vector<RecordingStatus>{
                          {true, false, false}, {true, false, true}, {false, false, true}, {}}));

  // The minute is a motion minute; the three files play as one run of 15 frames.
  const std::string record = store_.DayRecord({2024, 5, 6});
  // Each hour takes 16 bytes after a 5-byte start, with 2 bits per minute: minute 30 is in byte 5
  // + 224 + 7 = 236 at shift 4, and its value must be 2.
  EXPECT_EQ(uint8_t(record[5 + 16 * 14 + 30 / 4]) >> (2 * (30 % 4)) & 3, 2);
  PlaybackView view(store_, &log_);
  EXPECT_EQ(U32(view.Open("202405061430", 1).payload, 10), 15u);
  // Slot 4 was recorded only at first: later frames show it without a picture, whole.
  view.Seek(14);
  const test::PictureReader picture = Picture(view, view.ShowCamera(4));
  ASSERT_EQ(picture.tiles.size(), 1u);
  EXPECT_TRUE(picture.tiles[0].decoded);
}

TEST_F(RecordingPlaybackTest, FilesCutShortPlayWhatTheyHoldAndEmptyOnesAreSkipped) {
  engine_.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
  test::RecordFrames(engine_, kStart, 25);
  engine_.Close();
  // As a writer killed in minute 30 leaves it: no index, the last cluster cut in the middle.
  const fs::path cut = dir_ / "20240506143000_1.mkv";
  // Cuts the minute-30 file to 60 % of its length.
  fs::resize_file(cut, fs::file_size(cut) * 6 / 10);
  // And one killed before its first picture: a header only.
  fs::copy_file(dir_ / "20240506142958_1.mkv", dir_ / "20240506143100_1.mkv");
  fs::resize_file(dir_ / "20240506143100_1.mkv", 1000);
  const time_t then = time(nullptr) - 60;
  const utimbuf times{then, then};
  utime((dir_ / "20240506143100_1.mkv").c_str(), &times);

  PlaybackView view(store_, &log_);
  const CommandReply description = view.Open("2024050614", 1);
  ASSERT_EQ(description.type, kReplyPlayback);
  // More than the 10 frames of the intact file, but fewer than all 25, since part of the cut file
  // is lost.
  const uint32_t frames = U32(description.payload, 10);
  EXPECT_GT(frames, 10u);
  EXPECT_LT(frames, 25u);
  for (uint32_t i = 0; i < frames; ++i) {
    // Every frame up to the reported count must be reachable and show all four tiles.
    const test::PictureReader picture = Picture(view, view.Seek(i));
    EXPECT_EQ(picture.frameIndex, i);
    EXPECT_EQ(picture.tiles.size(), 4u) << i;
  }
  // The header-only file adds no frames, so its minute has nothing to play.
  EXPECT_EQ(view.Open("202405061431", 1).type, kReplyRefusal);
}

TEST_F(RecordingPlaybackTest, AFolderThatCannotBeWrittenIsReportedOnce) {
  // A plain file where the folder should be, so nothing below it can be created.
  dir_.write("not-a-folder", "x");
  RecordingEngine engine((dir_ / "not-a-folder" / "rec").string(), cameras_, &log_);
  std::vector<std::string> problems;
  engine.SetProblemListener([&](const std::string& p) { problems.push_back(p); });
  engine.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
  // Twenty frames fail to be written, yet only one problem is reported.
  test::RecordFrames(engine, kStart, 20);
  ASSERT_EQ(problems.size(), 1u);
  // rfind with position 0 only matches at the start, so this checks the prefix.
  EXPECT_EQ(problems[0].rfind("icoE", 0), 0u) << problems[0];
  // The failed writes do not clear the manual request.
  EXPECT_TRUE(engine.Status().manual) << "the wish to record stands";
}

}  // namespace
}  // namespace orvane
