#include "recordings/recording_items.h"

#include <gtest/gtest.h>

#include "recordings/day_grid.h"
#include "recordings/selection_moves.h"

namespace orvane {
namespace {

// A day of 2026-03-07 with the given minutes recorded: {hour, first minute, kinds}.
struct MinuteRun {
  int hour;
  int minute;
  std::string kinds;
};
DayRecord Day(const std::vector<MinuteRun>& runs) {
  DayRecord day{2026, 3, 7, {}};
  for (const MinuteRun& run : runs) {
    for (size_t i = 0; i < run.kinds.size(); ++i) {
      day.kinds[run.hour][run.minute + i] = static_cast<uint8_t>(run.kinds[i] - '0');
    }
  }
  return day;
}

std::vector<std::string> Texts(const std::vector<RecordingItem>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.text);
  return texts;
}

TEST(RecordingItems, RunsOfEachHourThenTheHourItem) {
  struct Case {
    std::vector<MinuteRun> runs;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {{{7, 10, "111"}, {7, 40, "22"}},
       {"202603070710:111", "202603070740:22", "2026030707:11122"}},
      // Kind 3 counts as recorded; runs at both ends of the hour; hours in ascending order.
      {{{23, 58, "13"}, {0, 0, "2"}, {0, 59, "1"}},
       {"202603070000:2", "202603070059:1", "2026030700:21", "202603072358:13", "2026030723:13"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    const auto items = BuildItems(*ParseDayRecord(DayRecordBytes(Day(c.runs))));
    EXPECT_EQ(Texts(items), c.texts);
  }
  const auto items = BuildItems(Day({{7, 10, "111"}}));
  EXPECT_EQ(items[0].key, "202603070710");
  EXPECT_EQ(items[0].Kinds(), "111");
  EXPECT_EQ(items[1].key, "2026030707");
  EXPECT_TRUE(items[1].hourItem);
  EXPECT_EQ(items[1].length, 60);
}

TEST(RecordingItems, OnlyRepliesOfOneRecordWithACalendarDateAreAccepted) {
  const std::string bytes = DayRecordBytes(Day({{7, 10, "1"}}));
  EXPECT_FALSE(ParseDayRecord(bytes.substr(0, 388)));
  EXPECT_FALSE(ParseDayRecord(bytes + bytes));
  EXPECT_FALSE(ParseDayRecord(""));
  EXPECT_TRUE(ParseDayRecord(bytes + std::string(388, 'x'))) << "777 bytes is still one record";
  std::string february30 = bytes;
  february30[2] = 2;
  february30[3] = 30;
  EXPECT_FALSE(ParseDayRecord(february30));
  // Minute 10 of hour 7: byte 5 + 16 * 7 + 2, bits 4 and 5.
  std::string raw(389, '\0');
  raw[0] = char(0xEA), raw[1] = 0x07, raw[2] = 3, raw[3] = 7;
  raw[5 + 16 * 7 + 2] = 0x20;
  raw[5 + 16 * 7 + 15] = char(0xFF);  // the 16th byte of an hour is not read
  EXPECT_EQ(Texts(BuildItems(*ParseDayRecord(raw))),
            (std::vector<std::string>{"202603070710:2", "2026030707:2"}));
}

TEST(DayGrid, APressSelectsTheRunUnderItOrTheHourItem) {
  const auto items = BuildItems(Day({{7, 10, "111"}, {7, 40, "22"}, {9, 0, "1"}}));
  struct Case {
    int x, y, scroll;
    int hour, minute;
    int item;
  };
  const Case cases[] = {
      {32 + 3 * 11, 3 + 15 * 7 + 7, 0, 7, 11, 0},  // inside the first run
      {32 + 3 * 41, 3 + 15 * 2 + 1, 5, 7, 41, 1},  // the second run, scrolled
      {32 + 3 * 30, 3 + 15 * 7, 0, 7, 30, 2},      // an empty minute of hour 7: the hour item
      {32, 3 + 15 * 8, 0, 8, 0, -1},               // an hour without recordings
      {0, 0, 0, 0, 0, -1},                         // left of and above the bars: clamped
      {500, 500, 16, 23, 59, -1},
  };
  for (const auto& c : cases) {
    const GridCell cell = CellAt(c.x, c.y, c.scroll);
    EXPECT_EQ(cell.hour, c.hour) << c.x << "," << c.y;
    EXPECT_EQ(cell.minute, c.minute) << c.x << "," << c.y;
    EXPECT_EQ(ItemAt(items, cell), c.item) << c.x << "," << c.y;
  }
}

TEST(DayGrid, ScrollMovesJustEnoughToShowTheHour) {
  EXPECT_EQ(ScrollToShow(3, 0), 0);
  EXPECT_EQ(ScrollToShow(7, 0), 0);
  EXPECT_EQ(ScrollToShow(8, 0), 1);
  EXPECT_EQ(ScrollToShow(23, 0), 16);
  EXPECT_EQ(ScrollToShow(2, 10), 2);
  EXPECT_EQ(MinutesRect(7, 10, 3, 5), (GridRect{62, 33, 9, 15}));
}

TEST(DayGrid, TrackRunsShareTheWidth) {
  EXPECT_EQ(TrackRuns("12", 5), (std::vector<TrackRun>{{0, 2, 1}, {2, 5, 2}}));
  EXPECT_EQ(TrackRuns("113", 300),
            (std::vector<TrackRun>{{0, 100, 1}, {100, 200, 1}, {200, 300, 3}}));
  EXPECT_TRUE(TrackRuns("", 300).empty());
}

TEST(SelectionMoves, MovesSkipHourItemsAndFindTheNearestRun) {
  // 0: 0710, 1: 0740, 2: hour 07, 3: 0905, 4: 0950, 5: hour 09, 6: 1130, 7: hour 11
  const auto items =
      BuildItems(Day({{7, 10, "111"}, {7, 40, "22"}, {9, 5, "11"}, {9, 50, "1"}, {11, 30, "1"}}));
  struct Case {
    const char* action;
    int from;
    int to;
  };
  const Case cases[] = {
      {"ActionHome", 4, 0},        {"ActionEnd", 0, 6},
      {"ActionCursorRight", 1, 3}, {"ActionCursorLeft", 3, 1},
      {"ActionCursorLeft", 0, -1}, {"ActionCursorRight", 6, -1},
      {"ActionCursorDown", 0, 3},  // 0911 is nearer to minute 11 than 0950
      {"ActionCursorDown", 1, 4},  // 0950 is nearer to minute 41
      {"ActionCursorDown", 2, 4},  // from the hour item: its middle is minute 30
      {"ActionCursorUp", 6, 4},    {"ActionCursorUp", 3, 0},
      {"ActionCursorUp", 1, -1},  // the first recorded hour: nothing above
      {"ActionCursorDown", 6, -1}, {"ActionSnapshot", 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindMove(items, c.from, RecordingsMoveFor(c.action)), c.to)
        << c.action << " from " << c.from;
  }
  EXPECT_EQ(FindMove({}, -1, RecordingsMoveFor("ActionHome")), -1);
}

}  // namespace
}  // namespace orvane
