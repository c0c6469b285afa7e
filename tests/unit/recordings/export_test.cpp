/*
 * Tests the export pieces: codec lists ordered by a preferred FourCC list, the plan functions that
 * turn a day's recordings into export items, file names, camera choices and a codec choice, and
 * ExportJob, which drives one export through a callback that queues commands for the service and
 * an IExportView. ExportJob sends the start command, asks for progress on timer ticks with at most
 * one query outstanding, and on a final reply checks the target file before showing the result.
 * SpyView records every view call as a line of text so the tests can compare the sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "recordings/export_job.h"
#include "recordings/export_plan.h"
#include "recordings/video_codecs.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(VideoCodecs, PreferredCompressorsComeInTheirOrderAndOthersAreLeftOut) {
  const VideoCodec xvid{FourCC("XVID"), "Xvid"};
  const VideoCodec divx{FourCC("DIVX"), "DivX"};
  const VideoCodec divxLower{FourCC("divx"), "divx lower"};
  const VideoCodec h264{FourCC("H264"), "H.264"};
  const VideoCodec msvc{FourCC("MSVC"), "Video 1"};
  const VideoCodec msvcAgain{FourCC("MSVC"), "Video 1 again"};
  struct Case {
    std::vector<VideoCodec> installed;
    std::vector<VideoCodec> offered;
  };
  // H264 is dropped when preferred codecs are present, duplicates and the lower-case FourCC keep
  // their place in the preferred order, and with none preferred every installed codec is offered
  // in its installed order.
  const Case cases[] = {
      {{xvid, h264, divx}, {divx, xvid}},
      {{divxLower, msvc, xvid, msvcAgain}, {msvc, msvcAgain, divxLower, xvid}},
      {{h264, {FourCC("VP80"), "VP8"}}, {h264, {FourCC("VP80"), "VP8"}}},  // none preferred
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(OfferedCodecs(c.installed), c.offered);
  // FourCC puts the first character in the lowest byte: 'D' is 0x44, 'I' 0x49, 'V' 0x56, 'X' 0x58.
  EXPECT_EQ(FourCC("DIVX"), 0x58564944u);
}

TEST(VideoCodecs, TheListOfThisMachineEndsWithTheUncompressedEntry) {
  // The argument becomes the description of the final entry, whose FourCC is 0.
  const auto list = VideoCodecList("Uncompressed");
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back(), (VideoCodec{0, "Uncompressed"}));
  // Whatever FFmpeg offers here comes in the preferred order.
  const auto& preferred = PreferredFourCCs();
  auto rank = [&](uint32_t fourCC) {
    // A FourCC missing from the preferred list ranks as the list's size, after all preferred ones.
    return std::find(preferred.begin(), preferred.end(), fourCC) - preferred.begin();
  };
  // The last entry, the uncompressed one, is left out of the order check.
  for (size_t i = 1; i + 1 < list.size(); ++i) {
    EXPECT_LE(rank(list[i - 1].fourCC), rank(list[i].fourCC)) << list[i].description;
  }
  EXPECT_EQ(VideoCodecList("Other").back().description, "Other");
}

TEST(ExportPlan, HoursExportTheirRunsAndNameTheFileByTheirStart) {
  DayRecord day{2026, 3, 7, {}};
  // kinds is indexed by hour then minute; marks at 07:10, 07:40 and 09:00 give two runs in hour 7
  // and one in hour 9.
  day.kinds[7][10] = day.kinds[7][40] = day.kinds[9][0] = 1;
  const auto items = BuildItems(day);  // 0710, 0740, hour 07, 0900, hour 09
  // Item 2 is hour 07, so it exports both of its runs and marks the selection as a whole hour.
  const ExportSelection hour = ExportItems(items, 2);
  EXPECT_EQ(hour.keys, (std::vector<std::string>{"202603070710", "202603070740"}));
  EXPECT_TRUE(hour.wholeHour);
  const ExportSelection run = ExportItems(items, 3);
  EXPECT_EQ(run.keys, std::vector<std::string>{"202603070900"});
  EXPECT_FALSE(run.wholeHour);
  EXPECT_TRUE(ExportItems(items, -1).keys.empty());

  // A whole hour is named by date and hour, a single run by date and hhmm, and camera 0 is written
  // as "multiview".
  EXPECT_EQ(DefaultExportFileName(hour.keys[0], true, 2), "orvane.20260307.07.2.avi");
  EXPECT_EQ(DefaultExportFileName(run.keys[0], false, 0), "orvane.20260307.0900.multiview.avi");
}

TEST(ExportPlan, TheDialogOffersTheEnabledViewsAndTheStoredCodec) {
  // Enabled views 0, 1 and 3 are offered, and view 3 sits at position 2 of that list.
  CameraChoices choices = ExportCameraChoices({true, true, false, true, false}, 3);
  EXPECT_EQ(choices.cameras, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(choices.selected, 2);
  choices = ExportCameraChoices({false, true, true, false, false}, 0);
  EXPECT_EQ(choices.cameras, (std::vector<int>{1, 2}));
  EXPECT_EQ(choices.selected, 0) << "the view shown is not offered: the first";
  choices = ExportCameraChoices({false, false, false, false, false}, 2);
  EXPECT_EQ(choices.cameras, std::vector<int>{0}) << "no view button: all four cameras";
  EXPECT_EQ(choices.selected, 0);

  const std::vector<VideoCodec> codecs = {
      {FourCC("MSVC"), "a"}, {FourCC("XVID"), "b"}, {FourCC("FFV1"), "c"}, {0, "d"}};
  EXPECT_EQ(StoredCodecIndex(codecs, static_cast<int>(FourCC("MSVC"))), 0);
  EXPECT_EQ(StoredCodecIndex(codecs, 0), 3);
  // With nothing stored the XVID entry at 1 is chosen over MSVC at 0; the next two lines give FFV1
  // at 1 when there is no XVID, and MSVC when it is the only coded entry.
  EXPECT_EQ(StoredCodecIndex(codecs, -1), 1) << "nothing stored: MPEG-4 rather than Video 1";
  EXPECT_EQ(StoredCodecIndex({{FourCC("MSVC"), "a"}, {FourCC("FFV1"), "c"}, {0, "d"}}, -1), 1);
  EXPECT_EQ(StoredCodecIndex({{FourCC("MSVC"), "a"}, {0, "d"}}, -1), 0);
  // A '|', which the commands in these tests use between fields, makes a path unusable; '=' does
  // not.
  EXPECT_FALSE(ExportPathUsable("/tmp/a|b.avi"));
  EXPECT_TRUE(ExportPathUsable("/tmp/a=b.avi"));
}

struct SpyView : IExportView {
  std::vector<std::string> calls;
  void PrepareProgress() override { calls.push_back("prepare"); }
  void ShowProgress() override { calls.push_back("show"); }
  void SetProgress(int n) override { calls.push_back("progress " + std::to_string(n)); }
  void HideProgress() override { calls.push_back("hide"); }
  void ShowResult(const std::string& state, const std::string& reason) override {
    calls.push_back("result " + state + (reason.empty() ? "" : ": " + reason));
  }
};

class ExportJobTest : public ::testing::Test {
 protected:
  // The view is attached before any test calls the job.
  ExportJobTest() { job.SetView(&view); }
  std::string Target(const std::string& content) {
    // Empty content leaves no file at all, so a case can check whether the job created or removed
    // one.
    if (!content.empty()) folder.write("clip.avi", content);
    return (folder / "clip.avi").string();
  }
  test::TempDir folder;
  std::vector<std::string> queued;
  SpyView view;
  // Declared after queued, so the vector exists before the job can send through the callback.
  ExportJob job{[this](const std::string& c) { queued.push_back(c); }};
};

TEST_F(ExportJobTest, ProgressIsAskedOneQueryAtATimeUntilTheEnd) {
  // With no export running, ticks send nothing and return false.
  EXPECT_FALSE(job.TimerTick());
  job.Reply("progress 10");  // no export: ignored
  ASSERT_TRUE(job.Start("PY camera=0|...", Target("")));
  // A second Start while an export runs is refused and queues nothing.
  EXPECT_FALSE(job.Start("PY camera=1|...", Target("")));
  EXPECT_EQ(queued, std::vector<std::string>{"PY camera=0|..."});
  job.Reply("started");
  EXPECT_TRUE(job.TimerTick());
  // The second tick sends no new query because the first is still unanswered.
  EXPECT_TRUE(job.TimerTick());
  EXPECT_EQ(queued.back(), "PY stop=0");
  EXPECT_EQ(queued.size(), 2u) << "one query outstanding";
  // Replies without a plain number after "progress", and unknown words, change nothing.
  for (const char* ignored : {"progress", "progress x", "progress 5x", "paused"}) {
    job.Reply(ignored);
  }
  // The answer frees the next tick to query again; 1500 is shown as progress 1000 in the view
  // calls.
  job.Reply("progress 1500");
  job.TimerTick();
  EXPECT_EQ(queued.size(), 3u);
  // Cancel sends the stop request; the export ends only when "stopped" comes back.
  job.Cancel();
  EXPECT_EQ(queued.back(), "PY stop=1");
  job.Reply("stopped");
  EXPECT_FALSE(job.Exporting());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"prepare", "hide", "show", "progress 1000",
                                                  "hide", "result stopped"}));
}

TEST_F(ExportJobTest, AQueryLeftUnansweredIsAskedAgain) {
  job.Start("PY camera=0", Target(""));
  job.TimerTick();
  // After the first query, kQueryLostTicks - 1 more ticks still wait; the tick after them sends
  // the query again.
  for (int i = 1; i < ExportJob::kQueryLostTicks; ++i) job.TimerTick();
  EXPECT_EQ(queued.size(), 2u);
  job.TimerTick();
  EXPECT_EQ(queued.size(), 3u);
}

TEST_F(ExportJobTest, FinalStatesAreCheckedAgainstTheFile) {
  struct Case {
    std::string content;  // empty: no file
    std::string reply;
    std::string shown;
    bool fileLeft;
  };
  const Case cases[] = {
      {"", "success", "result error", false},       // success without a file is an error
      {"data", "success", "result success", true},  //
      {"\x01", "error", "result error", true},      // a file with content is left
      {"", "error", "result error", false},
      {"", "error  a copy as recorded takes one camera",
       "result error: a copy as recorded takes one camera",
       false},  // the service's reason for a refusal
  };
  for (const auto& c : cases) {
    // Each case starts without a file, and the previous case's final reply has ended the export so
    // Start is accepted.
    std::filesystem::remove(folder / "clip.avi");
    const std::string target = Target(c.content);
    job.Start("PY", target);
    // Cleared so the last call is the result of this reply alone.
    view.calls.clear();
    job.Reply(c.reply);
    EXPECT_EQ(view.calls.back(), c.shown) << c.reply << " " << c.content;
    EXPECT_EQ(std::filesystem::exists(target), c.fileLeft) << c.reply << " " << c.content;
  }
  // Nor is an empty one: the service removes what it made, and the panel cannot tell whether a
  // file of that name is one another user put there after the export began.
  folder.write("clip.avi", "");
  job.Start("PY", (folder / "clip.avi").string());
  job.Reply("error");
  EXPECT_TRUE(std::filesystem::exists(folder / "clip.avi"));
}

TEST_F(ExportJobTest, AServiceThatWentAwayEndsTheExportAsAnError) {
  // Losing the service with no export running shows nothing.
  job.ServiceLost();
  EXPECT_TRUE(view.calls.empty());
  job.Start("PY", Target("partial"));
  // A running export ends at once with an error result.
  job.ServiceLost();
  EXPECT_FALSE(job.Exporting());
  EXPECT_EQ(view.calls.back(), "result error");
}

}  // namespace
}  // namespace orvane
