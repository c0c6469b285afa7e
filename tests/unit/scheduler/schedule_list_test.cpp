/*
 * These tests cover how scheduler settings lines become rows and how ScheduleList changes them.
 * RenderScheduleLine turns a key, a value and an action-flag string into five columns, or into
 * nothing when the line is invalid. Load reads the scheduler section and keeps only lines that
 * render. ApplyRunning, Switch, Delete, AddLine and ReplaceLine change row states, and every
 * command the list sends through its callback is collected in sent_. SetUp prepares the folders
 * and resets the texts before each test.
 */
#include "scheduler/schedule_list.h"

#include <gtest/gtest.h>

#include "base/l10n.h"
#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

class ScheduleListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ResetL10n();
  }
  test::IsolatedEnvironment env_;
  std::vector<std::string> sent_;
  ScheduleList list_{[this](const std::string& command) { sent_.push_back(command); }};
};

TEST_F(ScheduleListTest, RendersTheColumnsOfEachKindOfItem) {
  struct Case {
    const char* key;
    const char* value;
    const char* actions;
    std::array<std::string, 5> columns;
  };
  // This localized prefix comes before the time range of rows that do not cover the whole day.
  const std::string from = Text("shd_17_2");
  const Case cases[] = {
      {"2200002359", "1", "00", {"Every day", "Whole day", "On motion: none", "", "On"}},
      {"2200002359",
       "013",
       "11",
       {"Every day", "Whole day", "On motion: record, e-mail", "1, 3", "Off"}},
      {"2200002359", "1", "01", {"Every day", "Whole day", "On motion: e-mail", "", "On"}},
      {"112024030109001200",
       "1",
       "00",
       {"2024-03-01", from + "09:00 to 12:00", "Record continuously", "All", "On"}},
      {"31308001730",
       "113",
       "10",
       {"Wednesday", from + "08:00 to 17:30", "Record continuously", "1, 3", "On"}},
      {"2200002359", "1", "1", {"Every day", "Whole day", "On motion: none", "", "On"}},
  };
  for (const Case& c : cases) {
    const auto row = RenderScheduleLine(c.key, c.value, PlainScheduleFormats(), c.actions);
    ASSERT_TRUE(row) << c.key;
    EXPECT_EQ(row->columns, c.columns) << c.key << "=" << c.value;
  }
  // Each of these keys or values renders to nothing, so the list can never show such a line.
  for (const auto& [key, value] : Lines{{"2208000800", "1"},
                                        {"4200002359", "1"},
                                        {"31000002359", "1"},
                                        {"31800002359", "1"},
                                        {"2200002359", "2"},
                                        {"2200002359", "15"}}) {
    EXPECT_FALSE(RenderScheduleLine(key, value, PlainScheduleFormats(), "00")) << key;
  }
}

TEST_F(ScheduleListTest, LoadsValidLinesSortedByFirstColumnAndLeavesTheOthersInTheFile) {
  WriteSetting(cfg::kSchedulerItems, "31308001730", "11");
  WriteSetting(cfg::kSchedulerItems, "2208000800", "1");
  WriteSetting(cfg::kSchedulerItems, "112024030109001200", "0");
  WriteSetting(cfg::kSchedulerItems, "2100002359", "1");
  // 2208000800 is invalid and is not listed, and the other three are ordered by their first column
  // text.
  ASSERT_TRUE(list_.Load());
  EXPECT_EQ(list_.Keys(),
            (std::vector<std::string>{"112024030109001200", "2100002359", "31308001730"}));
  // The invalid line is still in the file, because Load only leaves it out of the list.
  EXPECT_EQ(ReadSection(cfg::kSchedulerItems).size(), 4u);
}

TEST_F(ScheduleListTest, RunningRepliesMarkRowsAndLeaveOffRowsOff) {
  list_.Fill(
      {{"2100002359", "1"}, {"2200002359", "112"}, {"31308001730", "1"}, {"31408001730", "0"}},
      "00");
  // Keys the list does not hold, such as 4100002359 and 9, are ignored.
  list_.ApplyRunning("2100002359;31308001730;4100002359;9;");
  auto states = [this] {
    std::vector<ScheduleState> out;
    for (const auto& row : list_.rows()) out.push_back(row.state);
    return out;
  };
  using S = ScheduleState;
  // Rows follow their first column text, not key order. The running 31308001730 is fourth, and the
  // value-0 row stays Off even though it is on the running list.
  EXPECT_EQ(states(), (std::vector<S>{S::kRunning, S::kOn, S::kOff, S::kRunning}));
  EXPECT_EQ(list_.rows()[0].columns[4], "Running");
  // An empty reply returns running rows to On and leaves the Off row Off.
  list_.ApplyRunning("");
  EXPECT_EQ(states(), (std::vector<S>{S::kOn, S::kOn, S::kOff, S::kOn}));
}

TEST_F(ScheduleListTest, SwitchSendsOffThenOnWithTheSameCameras) {
  list_.Fill({{"2200002359", "113"}}, "00");
  list_.ApplyRunning("2200002359");
  EXPECT_EQ(list_.Switch(0), ScheduleState::kOff);
  EXPECT_EQ(list_.Switch(0), ScheduleState::kOn);
  // Switching back on sends the row's stored value 113 again, so the cameras are kept.
  EXPECT_EQ(sent_, (std::vector<std::string>{"PI2200002359=0", "PI2200002359=113"}));
}

TEST_F(ScheduleListTest, DeletingAnOffItemRemovesItsLineWithoutACommand) {
  WriteSetting(cfg::kSchedulerItems, "2100002359", "0");
  WriteSetting(cfg::kSchedulerItems, "2200002359", "1");
  WriteSetting(cfg::kSchedulerItems, "31308001730", "1");
  ASSERT_TRUE(list_.Load());
  // An Off row is only removed from the settings file, and the index that stays selected is
  // returned.
  EXPECT_EQ(list_.Delete(list_.IndexOf("2100002359")), 0);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(ReadSetting(cfg::kSchedulerItems, "2100002359", "gone"), "gone");
  // The last of the remaining rows: the new last row is selected; the service deletes items on.
  EXPECT_EQ(list_.Delete(1), 0);
  EXPECT_EQ(sent_, (std::vector<std::string>{"PI31308001730=3"}));
  // Deleting the only remaining row leaves nothing to select, which gives -1.
  EXPECT_EQ(list_.Delete(0), -1);
}

TEST_F(ScheduleListTest, WizardLinesAddAndReplaceRows) {
  list_.Fill({{"2100002359", "1"}}, "00");
  // The dated row sorts before the every-day row, so it lands at index 0.
  EXPECT_EQ(list_.AddLine("112024030109001200=112"), 0);
  // The replacement takes the old key's place, and its value starting with 0 makes it Off.
  EXPECT_EQ(list_.ReplaceLine("2100002359", "31308001730=03"), 1);
  EXPECT_EQ(list_.Keys(), (std::vector<std::string>{"112024030109001200", "31308001730"}));
  EXPECT_EQ(list_.rows()[1].state, ScheduleState::kOff);
  // Key kind 4 is rejected as in the rendering cases, and a line without '=' cannot be split.
  EXPECT_EQ(list_.AddLine("4100002359=1"), -1);
  EXPECT_EQ(list_.AddLine("no equals"), -1);
}

}  // namespace
}  // namespace orvane
