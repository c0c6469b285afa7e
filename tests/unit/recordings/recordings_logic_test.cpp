/*
 * These tests drive RecordingsLogic through the same rig, feeding it day records built by Day as
 * the service's list replies. They check which item is selected and opened, the list requests,
 * grid presses, the view choice and deletion. Opened reads the opened key back from the last
 * queued open command. DeleteTest fills a temporary folder with recording-named files, a user's
 * file and a subfolder, and runs the page's deferred callbacks by hand.
 */
#include "recordings/recordings_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "recordings/recording_files.h"
#include "recordings_rig.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using Control = test::RecordingsRig::Control;

struct MinuteRun {
  int hour;
  int minute;
  int length;
};
// Day marks every minute of each run with kind 1 on day `day` of March 2026 and returns the
// record's bytes.
std::string Day(const std::vector<MinuteRun>& runs, int day = 7) {
  DayRecord record{2026, 3, day, {}};
  for (const MinuteRun& run : runs) {
    for (int m = run.minute; m < run.minute + run.length; ++m) record.kinds[run.hour][m] = 1;
  }
  return DayRecordBytes(record);
}

class RecordingsLogicTest : public ::testing::Test {
 protected:
  RecordingsLogic& logic() { return rig.logic; }
  std::string Selected() { return logic().SelectedKey(); }
  // The recording the last preview control opened.
  std::string Opened() {
    for (auto it = rig.queued.rbegin(); it != rig.queued.rend(); ++it) {
      // The prefix is Step(1) followed by a space, 24 characters long, so what follows it is the
      // opened key.
      if (it->starts_with("V 0 0 320 240 320 240 1 ")) return it->substr(24);
    }
    return {};
  }

  test::RecordingsRig rig;
};

TEST_F(RecordingsLogicTest, ARefreshKeepsTheSelectedRecordingWhenItemsComeBeforeIt) {
  rig.Arrive(Day({{7, 10, 3}, {7, 40, 2}}));
  // The first reply gives items 0710, 0740 and the hour item 07, and the first of them is
  // selected.
  EXPECT_EQ(Selected(), "202603070710") << "the first item when nothing was selected";
  EXPECT_TRUE(logic().Move(RecordingsMoveFor("ActionCursorRight")));
  EXPECT_EQ(Opened(), "202603070740");

  rig.controls.clear();
  logic().ListDay(true);
  EXPECT_EQ(rig.LastQueued(), "L 20260307:0:0");
  // The new run at 06:00 comes before the selection, but it is found again by its key. It now
  // holds 5 minutes.
  rig.Arrive(Day({{6, 0, 1}, {7, 10, 3}, {7, 40, 5}}));
  EXPECT_EQ(Selected(), "202603070740");
  EXPECT_EQ(logic().TrackKinds(), "11111");
  EXPECT_TRUE(rig.controls.empty()) << "a kept selection keeps playing";
}

TEST_F(RecordingsLogicTest, RepliesOfTheWrongSizeOrForAnotherDayLeaveThePage) {
  rig.Arrive(Day({{7, 10, 3}}));
  // A reply that is one byte short, two records, a record for day 8 or an empty reply is ignored,
  // and the two items of day 7 stay.
  for (const std::string& reply :
       {Day({{9, 0, 1}}).substr(0, 388), Day({{9, 0, 1}}) + Day({{9, 0, 1}}), Day({{9, 0, 1}}, 8),
        std::string()}) {
    rig.Arrive(reply);
    ASSERT_EQ(logic().Items().size(), 2u);
    EXPECT_EQ(Selected(), "202603070710");
  }
}

TEST_F(RecordingsLogicTest, ANewDayOpensItsFirstItemAndAnEmptyDayClearsThePlayer) {
  rig.Arrive(Day({{7, 10, 3}}));
  rig.Describe(5, 20, 100, 0);
  rig.Picture(0);
  logic().CalendarClicked(2026, 3, 8);
  EXPECT_EQ(rig.LastQueued(), "L 20260308:0:0");
  rig.Arrive(Day({{23, 50, 10}}, 8));
  EXPECT_EQ(Opened(), "202603082350");
  // Hour 23 needs the largest scroll, 16, to be visible.
  EXPECT_EQ(logic().Scroll(), 16) << "the selected hour is shown";

  rig.controls.clear();
  logic().CalendarClicked(2026, 3, 9);
  rig.Arrive(Day({}, 9));
  // An empty day stops the preview with {0, 0} and clears the selection.
  EXPECT_EQ(rig.controls, (std::vector<Control>{{0, 0}}));
  EXPECT_FALSE(logic().ItemShown());
  EXPECT_EQ(logic().Selected(), -1);

  // While another page shows, an empty day leaves that page's live preview alone.
  rig.controls.clear();
  rig.shown = false;
  logic().CalendarClicked(2026, 3, 10);
  rig.Arrive(Day({}, 10));
  EXPECT_TRUE(rig.controls.empty());
}

TEST_F(RecordingsLogicTest, GridPressesSelectRunsHourItemsOrNothing) {
  rig.Arrive(Day({{7, 10, 3}, {7, 40, 2}}));
  // An empty minute of hour 7: the hour item plays the whole hour.
  logic().GridPress(32 + 3 * 30, 3 + 15 * 7 + 5);
  EXPECT_EQ(Selected(), "2026030707");
  EXPECT_EQ(Opened(), "2026030707");
  // The hour item's track holds the 3 + 2 recorded minutes of hour 7.
  EXPECT_EQ(logic().TrackKinds(), "11111");
  // Hour 9 has nothing: no selection, the hour is remembered for the outline.
  rig.controls.clear();
  logic().GridPress(32, 3 + 15 * 9 + 1);
  EXPECT_EQ(logic().Selected(), -1);
  EXPECT_EQ(logic().OutlinedHour(), 9);
  // Pressing an empty hour stops the preview before it outlines that hour.
  EXPECT_EQ(rig.controls.front(), (Control{0, 0}));
  EXPECT_FALSE(logic().ItemShown());
  // Pressing it again changes nothing.
  rig.controls.clear();
  // Another minute of the same empty hour: this press sends nothing.
  logic().GridPress(40, 3 + 15 * 9 + 1);
  EXPECT_TRUE(rig.controls.empty());
}

TEST_F(RecordingsLogicTest, TheViewComesFromTheDescriptionUntilTheUserChoosesOne) {
  rig.Arrive(Day({{7, 10, 3}}));
  rig.Describe(5, 20, 100, 3);
  logic().RecordParametersArrived();
  // Camera 3 from the description becomes the view, both as a command and as the button shown.
  EXPECT_EQ(rig.LastQueued(), "X 3");
  EXPECT_EQ(rig.viewButtons, std::vector<int>{3});
  logic().ViewButtonClicked(0);
  EXPECT_EQ(rig.LastQueued(), "X 0");
  rig.Describe(5, 20, 100, 2);
  logic().RecordParametersArrived();
  // Once the user has picked view 0, a later description with camera 2 does not change it.
  EXPECT_EQ(rig.LastQueued(), "X 0");
  EXPECT_EQ(rig.viewButtons, (std::vector<int>{3, 0}));
}

class DeleteTest : public RecordingsLogicTest {
 protected:
  void SetUp() override {
    // Five recording-named files, notes.txt and a folder named like an hour make the 7 entries the
    // tests count.
    for (const char* name : {"202603070710.avi", "202603070712_cam.mkv", "202603070713.avi",
                             "202603070740.avi", "202603080710.avi", "notes.txt"}) {
      folder.write(name, "x");
    }
    std::filesystem::create_directories(folder / "2026030707");
    rig.folder = folder.str() + "/";
    rig.Arrive(Day({{7, 10, 3}, {7, 40, 1}}));
  }
  std::set<std::string> Left() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // Runs what the page put off (the wait for the service to let go of the files).
  void RunLater() {
    // The callbacks are moved out before they run, so any callback that defers again adds to a
    // fresh list.
    auto later = std::move(rig.later);
    rig.later.clear();
    for (auto& [ms, then] : later) {
      EXPECT_EQ(ms, 500);
      then();
    }
  }

  test::TempDir folder;
};

TEST_F(DeleteTest, DeletingARunRemovesTheFilesOfItsMinutesOnly) {
  rig.Describe(5, 20, 100, 0);  // the run is open: the files go after a wait
  rig.queued.clear();
  // The selected run 0710 covers minutes 10 to 12, so the 0710 and 0712 files go while 0713 stays.
  logic().Delete(false);
  EXPECT_EQ(rig.queued, std::vector<std::string>{"E"});
  EXPECT_EQ(Left().size(), 7u) << "nothing before the wait";
  RunLater();
  EXPECT_EQ(Left(), (std::set<std::string>{"202603070713.avi", "202603070740.avi",
                                           "202603080710.avi", "notes.txt", "2026030707"}));
  EXPECT_EQ(rig.LastQueued(), "L 20260307:0:0");
  EXPECT_EQ(logic().Selected(), -1);
  EXPECT_EQ(rig.deleteFailures, 0);
}

TEST_F(DeleteTest, DeletingAnHourOrAllRemovesRecordingsButNotTheUsersFiles) {
  // End selects the last run 0740; the grid press that follows selects the hour item.
  logic().Move(RecordingsMoveFor("ActionEnd"));
  logic().Move(RecordingsMoveFor("ActionCursorRight"));  // no further run: stays
  logic().GridPress(32 + 3 * 30, 3 + 15 * 7);
  ASSERT_EQ(Selected(), "2026030707");
  logic().Delete(false);
  RunLater();
  EXPECT_EQ(Left(), (std::set<std::string>{"202603080710.avi", "notes.txt", "2026030707"}));

  rig.Arrive(Day({{7, 10, 3}}));
  rig.composer.StopPreview();
  // Deleting all also removes the other day's recording, but leaves notes.txt and the folder.
  logic().Delete(true);
  EXPECT_TRUE(rig.later.empty()) << "nothing open: no wait";
  EXPECT_EQ(Left(), (std::set<std::string>{"notes.txt", "2026030707"}));
}

TEST_F(DeleteTest, NothingIsDeletedWhenRefusedOrDuringAnExport) {
  // A refused confirmation deletes nothing, and so does a delete during an export; both leave all
  // 7 entries.
  rig.confirm = false;
  logic().Delete(true);
  rig.confirm = true;
  rig.exporting = true;
  logic().Delete(false);
  RunLater();
  EXPECT_EQ(Left().size(), 7u);
}

TEST_F(DeleteTest, AFolderThatCannotBeReadOrIsNotSetIsReported) {
  rig.folder = "";
  logic().Delete(true);
  RunLater();
  EXPECT_EQ(rig.deleteFailures, 1);
  EXPECT_EQ(Left().size(), 7u) << "an empty setting names no folder";
  rig.Arrive(Day({{7, 10, 3}}));
  // A path that names a file instead of a folder is reported as a failure as well.
  rig.folder = (folder / "notes.txt").string();
  logic().Delete(true);
  RunLater();
  EXPECT_EQ(rig.deleteFailures, 2);
  EXPECT_TRUE(DeleteRecordingFiles((folder / "absent").string(), nullptr))
      << "a folder that does not exist holds no recordings";
}

}  // namespace
}  // namespace orvane
