/*
 * Tests the video export path from command text to finished file. ParseExportCommand must read
 * back what StartExport writes and reject malformed "PY" lines, PrintableLabel turns labels into
 * ASCII, and EstimateExportBytes sizes the output by codec. The ExportTest fixture records kFrames
 * simulated frames into a temporary store, then drives one VideoExporter. It starts an export with
 * Start, polls it with "PY stop=0" until the reply is no longer progress, and cancels with "PY
 * stop=1". Step hooks set through SetStepHook hold the export at a chosen step, so a cancel or a
 * file swap happens at a known point.
 */
#include "export/video_exporter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "export/avi_writer.h"
#include "export/export_command.h"
#include "export/export_picture.h"
#include "recording/recording_engine.h"
#include "recording/recording_store.h"
#include "service_event_log.h"
#include "support/recording_files.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kXvid = 0x44495658;  // "XVID"
// The frames are recorded from this moment on, so the hour key that Command uses by default and
// the two minute keys in the quad test find them. A key one hour later finds nothing.
const auto kStart = FromLocalStamp({2024, 5, 6, 14, 29, 58, 0});

// Every field is set, serialised by StartExport and parsed back. The checks below compare the
// parsed copy field by field.
TEST(ExportCommand, ReadsWhatThePanelWrites) {
  ExportRequest sent;
  sent.camera = 2;
  sent.codecFourCC = kXvid;
  sent.window = 77;
  sent.fileName = "/home/ann/videos/orvane.20240506.14.2.avi";
  sent.recordKeys = {"202405061410", "202405061440"};
  sent.wholeHour = true;
  sent.textRecording = "Recording:";
  sent.textStartedAt = "Started at:";
  sent.textDuration = "Duration:";
  ExportRequest read;
  std::string error;
  // ASSERT stops the test on a failed parse, so no field is compared against a request that was
  // never filled in.
  ASSERT_TRUE(ParseExportCommand(StartExport(sent), read, error)) << error;
  EXPECT_EQ(read.camera, 2);
  EXPECT_EQ(read.codecFourCC, kXvid);
  EXPECT_EQ(read.window, 77u);
  EXPECT_EQ(read.fileName, sent.fileName);
  EXPECT_EQ(read.recordKeys, sent.recordKeys);
  EXPECT_TRUE(read.wholeHour);
  EXPECT_EQ(read.textRecording, "Recording:");
  EXPECT_EQ(read.textDuration, "Duration:");

  // A minimal line with no hour or label fields still parses, so those fields may be left out.
  const std::string good = "camera=0|codecFCC=0|window=1|filename=/tmp/a.avi|records=2024050614";
  EXPECT_TRUE(ParseExportCommand("PY " + good, read, error)) << error;
  // Each line fails for one reason: camera 5 or a non-number, a codec of 4294967296 (one past the
  // 32-bit range) or a negative one, a relative or empty file name, an empty key list, a key
  // shorter than the one before it, no records field, an empty command, or a stop command.
  for (const char* bad : {"PY camera=5|codecFCC=0|filename=/tmp/a.avi|records=2024050614",
                          "PY camera=x|codecFCC=0|filename=/tmp/a.avi|records=2024050614",
                          "PY camera=0|codecFCC=4294967296|filename=/tmp/a.avi|records=2024050614",
                          "PY camera=0|codecFCC=-1|filename=/tmp/a.avi|records=2024050614",
                          "PY camera=0|codecFCC=0|filename=a.avi|records=2024050614",
                          "PY camera=0|codecFCC=0|filename=|records=2024050614",
                          "PY camera=0|codecFCC=0|filename=/tmp/a.avi|records=",
                          "PY camera=0|codecFCC=0|filename=/tmp/a.avi|records=2024050614;20240506",
                          "PY camera=0|codecFCC=0|filename=/tmp/a.avi", "PY ", "PY stop=1"}) {
    EXPECT_FALSE(ParseExportCommand(bad, read, error)) << bad;
    // A rejection must also say why, so the caller always has an error text to pass on.
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// The labels of the information block come in the panel's language; the picture's font has ASCII
// letters only.
TEST(ExportLabels, AreWrittenInLatinLettersTheFontHas) {
  // Cyrillic is transliterated, accents are dropped, a tab and DEL each become one space, and a
  // four-byte UTF-8 character becomes a single question mark.
  const std::pair<std::string, std::string> cases[] = {
      {"Запись 2026-12-13 23:42", "Zapis' 2026-12-13 23:42"},
      {"Démarré à 23:42:09", "Demarre a 23:42:09"},
      {"Aufnahmedauer: 00:01:38", "Aufnahmedauer: 00:01:38"},
      {"Dauer\t\x7f", "Dauer  "},
      {"\xF0\x9F\x98\x80 cam", "? cam"},
  };
  for (const auto& [label, drawn] : cases) EXPECT_EQ(PrintableLabel(label), drawn) << label;
}

TEST(ExportCommand, EstimatesBySortOfCodec) {
  // One uncompressed 24-bit frame of 320 x 240 takes 230,400 bytes.
  const uint64_t raw = 320 * 240 * 3;
  // Codec 0 is estimated at no less than the raw size, 23,040,000 bytes for 100 frames, and at
  // under 1 MiB above it.
  EXPECT_GE(EstimateExportBytes(0, true, 100, 320, 240, 0), 100 * raw);
  EXPECT_LT(EstimateExportBytes(0, true, 100, 320, 240, 0), 100 * raw + (1 << 20));
  // This codec, also passed true, must be estimated at half the raw size or more.
  EXPECT_GE(EstimateExportBytes(0x31564646, true, 100, 320, 240, 0), 100 * raw / 2);
  // Lossy: twice the recorded pictures, or a fiftieth of uncompressed when that is more.
  EXPECT_GE(EstimateExportBytes(kXvid, false, 100, 320, 240, 3'000'000), 6'000'000u);
  // With only 1000 recorded bytes, twice that is 2000, so the fiftieth of uncompressed wins: 100 *
  // 230,400 / 50 = 460,800 bytes.
  EXPECT_GE(EstimateExportBytes(kXvid, false, 100, 320, 240, 1000), 100 * raw / 50);
}

// Members are built in declaration order: dir_ comes first, then the log, cameras, store and
// exporter in it, all before the constructor body records frames. store_ and the engine share the
// "rec" folder.
class ExportTest : public ::testing::Test {
 protected:
  ExportTest() {
    // The engine is local and is destroyed when the constructor ends, so recording is over before
    // any test reads the store.
    RecordingEngine engine(dir_.str() + "/rec", cameras_, &log_);
    engine.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
    test::RecordFrames(engine, kStart, kFrames);
  }

  // The line looks like the panel's: window 1, whole hour, fixed English labels. Only the camera,
  // codec, file and keys vary.
  std::string Command(int camera, uint32_t codec, const std::string& file,
                      const std::string& keys = "2024050614") {
    return "PY camera=" + std::to_string(camera) + "|codecFCC=" + std::to_string(codec) +
           "|window=1|filename=" + file + "|records=" + keys +
           "|hour=1|textRecording=Recording:|textStartedAt=Started at:|textDuration=Duration:";
  }
  // Queries progress the way the panel does until a final state comes.
  std::string Outcome() {
    std::string reply;
    // The poll gives up after twice the usual deadline. A progress reply starts with "PY progress
    // ", checked as a prefix by rfind at 0. On timeout the last reply is still returned, so the
    // caller's comparison shows what was seen.
    EXPECT_TRUE(test::WaitFor(
        [&] {
          reply = exporter_.Stop("PY stop=0");
          return reply.rfind("PY progress ", 0) != 0;
        },
        2 * test::kDeadline));
    return reply;
  }

  static constexpr int kFrames = 100;
  test::TempDir dir_;
  ServiceEventLog log_{(dir_ / "service.log").string()};
  test::SimulatedCameras cameras_;
  RecordingStore store_{dir_.str() + "/rec", &log_};
  VideoExporter exporter_{store_, &log_};
};

// Camera 2 alone exports at the recorded 320 x 240.
TEST_F(ExportTest, ExportsOneCameraOrTheQuadViewAndChecksTheFile) {
  const std::string single = dir_.str() + "/single.avi";
  EXPECT_EQ(exporter_.Start(Command(2, kXvid, single)), "PY started");
  EXPECT_EQ(Outcome(), "PY success");
  std::string error;
  EXPECT_TRUE(VerifyAvi(single, kFrames, 320, 240, nullptr, error)) << error;

  const std::string quad = dir_.str() + "/quad.avi";
  // Camera 0 is the quad view, at twice the size in each direction. It takes codec 0 and two
  // minute keys.
  EXPECT_EQ(exporter_.Start(Command(0, 0, quad, "202405061429;202405061430")), "PY started");
  EXPECT_EQ(Outcome(), "PY success");
  EXPECT_TRUE(VerifyAvi(quad, kFrames, 640, 480, nullptr, error)) << error;
  // Codec 0 stores raw frames, so the file holds at least 100 * 640 * 480 * 3 = 92,160,000 bytes.
  EXPECT_GE(fs::file_size(quad), uint64_t{kFrames} * 640 * 480 * 3);
  // Once an export has ended, a progress query gets an error reply.
  EXPECT_EQ(exporter_.Stop("PY stop=0").rfind("PY error", 0), 0u) << "nothing runs any more";
}

TEST_F(ExportTest, CancelAtTheStartOrNearTheEndLeavesNoFile) {
  // Each round cancels at a different step: 2 * 100 * 0.0 = 0 and 2 * 100 * 0.99 = 198, out of the
  // 200 steps reported for kFrames frames.
  for (const double share : {0.0, 0.99}) {
    const std::string file = dir_.str() + "/cancelled.avi";
    const uint32_t at = static_cast<uint32_t>(2 * kFrames * share);
    std::atomic<bool> reached{false};
    // Start has already returned while the hook runs, so the hook blocks the export's work, not
    // the test. It waits there until a cancel is asked for, which holds the export at step at.
    exporter_.SetStepHook([&](uint32_t done, uint32_t) {
      if (done != at) return;
      reached = true;
      test::WaitFor([&] { return exporter_.CancelRequested(); });
    });
    ASSERT_EQ(exporter_.Start(Command(1, kXvid, file)), "PY started");
    ASSERT_TRUE(test::WaitFor([&] { return reached.load(); }));
    if (share > 0) {
      const std::string progress = exporter_.Stop("PY stop=0");
      // substr(12) skips "PY progress ". The value is in thousandths: 198 of 200 steps is 990.
      EXPECT_GE(std::stoi(progress.substr(12)), 980) << progress;
      // A second export is refused while the first one is held in the hook.
      EXPECT_EQ(exporter_.Start(Command(1, kXvid, file + "2")).rfind("PY error", 0), 0u)
          << "one export at a time";
    }
    // The cancel must succeed and leave no partial file behind, whether it came before the first
    // step or near the last.
    EXPECT_EQ(exporter_.Stop("PY stop=1"), "PY stopped") << share;
    EXPECT_FALSE(fs::exists(file)) << share;
  }
}

// The output is made new: whatever is at its name already (a file, a link to another user's file)
// is refused, never overwritten; and a failed or cancelled export removes only the file it made,
// not one that took the name meanwhile.
TEST_F(ExportTest, NeverOverwritesNorRemovesAFileItDidNotMake) {
  dir_.write("home/.bashrc", "# shell start\n");
  dir_.write("kept.avi", "an earlier export");
  const std::string link = dir_.str() + "/link.avi";
  ASSERT_EQ(symlink((dir_ / "home" / ".bashrc").c_str(), link.c_str()), 0);
  const std::pair<std::string, const char*> taken[] = {{dir_.str() + "/kept.avi", "exists already"},
                                                       {link, "is a symbolic link"}};
  for (const auto& [file, reason] : taken) {
    const std::string reply = exporter_.Start(Command(1, kXvid, file));
    // Both names are refused at Start with the exact reason, before anything is written. The
    // checks below show that neither the files nor the link changed.
    EXPECT_EQ(reply, "PY error cannot create " + file + ": " + reason);
  }
  EXPECT_EQ(dir_.read("kept.avi"), "an earlier export");
  EXPECT_EQ(dir_.read("home/.bashrc"), "# shell start\n");
  EXPECT_TRUE(fs::is_symlink(link));

  // Cancelled after another file took the output's name: that file stays.
  const std::string file = dir_.str() + "/swapped.avi";
  std::atomic<bool> swapped{false};
  // At step 1 another file is renamed over the output name. The hook then holds the export until
  // the cancel arrives, so removal happens only after the swap.
  exporter_.SetStepHook([&](uint32_t done, uint32_t) {
    if (done != 1) return;
    dir_.write("theirs.avi", "theirs");
    fs::rename(dir_ / "theirs.avi", file);
    swapped = true;
    test::WaitFor([&] { return exporter_.CancelRequested(); });
  });
  ASSERT_EQ(exporter_.Start(Command(1, kXvid, file)), "PY started");
  ASSERT_TRUE(test::WaitFor([&] { return swapped.load(); }));
  EXPECT_EQ(exporter_.Stop("PY stop=1"), "PY stopped");
  // The cancel must not delete the file that took the name.
  EXPECT_EQ(dir_.read("swapped.avi"), "theirs");
}

TEST_F(ExportTest, RefusesWhatCannotWorkBeforeWritingAnything) {
  const std::string ok = dir_.str() + "/out.avi";
  struct Case {
    const char* what;
    std::string command;
    const char* reason;
  };
  const Case cases[] = {
      {"missing folder", Command(1, kXvid, dir_.str() + "/nowhere/out.avi"), "does not exist"},
      {"no encoder", Command(1, 0x4D4D4D4D, ok), "no encoder"},
      {"nothing recorded", Command(1, kXvid, ok, "2024050615"), "nothing recorded"},
      {"bad command", "PY camera=9", "camera"},
  };
  // Each reply must be an error and name its cause. A missing folder, an unknown codec, a key with
  // no recordings and a bad camera are all caught at Start.
  for (const Case& c : cases) {
    const std::string reply = exporter_.Start(c.command);
    EXPECT_EQ(reply.rfind("PY error ", 0), 0u) << c.what;
    EXPECT_NE(reply.find(c.reason), std::string::npos) << c.what << ": " << reply;
  }
  // A file system with no free space at all: refused for the space (or, for a user who may not
  // write there, for that).
  const std::string full = exporter_.Start(Command(0, 0, "/proc/orvane-export.avi"));
  EXPECT_EQ(full.rfind("PY error ", 0), 0u) << full;
  if (geteuid() == 0) {
    EXPECT_NE(full.find("free space"), std::string::npos) << full;
  }
  // None of the refused starts created the output.
  EXPECT_FALSE(fs::exists(ok));
}

}  // namespace
}  // namespace orvane
