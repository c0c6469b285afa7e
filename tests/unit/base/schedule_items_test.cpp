/*
 * Tests how schedule keys and values are parsed into items, and how those items become plans of
 * which camera slots record or watch for motion, at one moment or over a week. A key is a digit
 * string: a period digit, an action digit, then a weekday digit or a YYYYMMDD date, then start and
 * end as HHMM. A value is an on/off digit followed by slot digits. Items() builds parsed items for
 * the plan tests and dereferences each result unchecked, so every line given to it must be valid.
 */
#include "base/schedule_items.h"

#include <gtest/gtest.h>

#include "base/schedule_plan.h"

namespace orvane {
namespace {

TEST(ScheduleItems, KeysParseOrAreRefused) {
  struct Case {
    const char* key;
    bool valid;
  };
  // Split literals join into one key; the split only sets the date apart from the times.
  const Case cases[] = {
      {"2200002359", true},
      {"31308001730", true},
      {"11202403010900"
       "1200",
       true},
      {"1120240229"
       "00002359",
       true},  // a leap day
      {"1120230229"
       "00002359",
       false},  // not a leap year
      {"1120250230"
       "00002359",
       false},  // 30 February
      {"1120241301"
       "00002359",
       false},  // month 13
      {"112024030"
       "00002359",
       false},                 // date one digit short
      {"2208000800", false},   // end equals start
      {"2217300800", false},   // end before start
      {"2224000100", false},   // hour 24
      {"2200600100", false},   // minute 60
      {"2000002359", false},   // action 0
      {"2300002359", false},   // action 3
      {"30000002359", false},  // weekday 0 ... and action 0
      {"31000002359", false},  // weekday 0
      {"31800002359", false},  // weekday 8
      {"3170000"
       "2359",
       true},                  // Sunday
      {"4200002359", false},   // reserved period
      {"220000235", false},    // too short
      {"22000023590", false},  // too long
      {"2a00002359", false},
      {"22 0002359", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::string error;
    // The error text is printed so a wrongly judged key shows its reason.
    EXPECT_EQ(ParseScheduleKey(c.key, &error).has_value(), c.valid) << c.key << " " << error;
    if (!c.valid) {
      EXPECT_FALSE(error.empty()) << c.key;
    }
  }
}

TEST(ScheduleItems, FieldsOfAValidKeyRoundTrip) {
  // "31308001730" splits into weekly period 3, action 1 (recording, so motion is false) and
  // weekday 3. Start is 08:00, which is 8*60 = 480 minutes, and end is 17:30, which is 17*60+30 =
  // 1050 minutes.
  const auto weekly = ParseScheduleKey("31308001730");
  ASSERT_TRUE(weekly);
  EXPECT_EQ(weekly->period, kPeriodWeekly);
  EXPECT_FALSE(weekly->motion);
  EXPECT_EQ(weekly->weekday, 3);
  EXPECT_EQ(weekly->start, 8 * 60);
  EXPECT_EQ(weekly->end, 17 * 60 + 30);
  EXPECT_FALSE(weekly->WholeDay());

  const auto dated = ParseScheduleKey("122024030109001200");
  ASSERT_TRUE(dated);
  EXPECT_TRUE(dated->motion);
  EXPECT_EQ(dated->date, (ScheduleDate{2024, 3, 1}));
  // Formatting a parsed key must give back the same text for a weekly, a dated and a daily key.
  for (const char* key : {"31308001730", "122024030109001200", "2200002359"}) {
    EXPECT_EQ(ScheduleKey(*ParseScheduleKey(key)), key);
  }
}

TEST(ScheduleItems, ValuesNeedAStateAndDistinctSlotDigits) {
  // The first digit must be 0 or 1. Slot digits must lie in 1 to 4 with none repeated, so "105"
  // (slots 0 and 5), "10" (slot 0) and "1131" (slot 1 twice) are refused.
  const std::pair<const char*, bool> cases[] = {
      {"1", true},  {"0", true},   {"1134", true}, {"01234", true}, {"", false},
      {"2", false}, {"x1", false}, {"105", false}, {"10", false},   {"1131", false},
  };
  for (const auto& [value, valid] : cases) {
    EXPECT_EQ(ParseScheduleLine("2200002359", value).has_value(), valid) << value;
  }
  // "013" reads as state off with camera slots "13", and formatting the item returns the same
  // value.
  const auto item = ParseScheduleLine("2200002359", "013");
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->on);
  EXPECT_EQ(item->cameras, "13");
  EXPECT_EQ(ScheduleValue(*item), "013");
}

TEST(ScheduleItems, SlotMaskOfRecordingWithoutCamerasIsEverySlot) {
  // A recording item (action 1) with no slot digits covers every slot, while a motion item (action
  // 2) with none covers no slot. "1124" names slots 1, 2 and 4; slot n is bit n-1, which gives
  // 0b1011.
  EXPECT_EQ(ParseScheduleLine("2100002359", "1")->SlotMask(), kAllScheduleSlots);
  EXPECT_EQ(ParseScheduleLine("2200002359", "1")->SlotMask(), 0u);
  EXPECT_EQ(ParseScheduleLine("2200002359", "1124")->SlotMask(), 0b1011u);
}

TEST(ScheduleItems, LinesBeyondTheLimitAndBadLinesAreSkippedWithAReason) {
  std::vector<std::pair<std::string, std::string>> lines = {{"4200002359", "1"},
                                                            {"2208000800", "1"}};
  // Each key is a dated recording item in January 2025. The day cycles 1 to 28, and hour = i/28
  // runs from HH:00 to HH:30, so every key is valid and distinct while hour stays below 24.
  for (size_t i = 0; i < kMaxScheduleItems + 5; ++i) {
    const int day = static_cast<int>(i % 28) + 1;
    const int hour = static_cast<int>(i / 28);
    char key[32];
    std::snprintf(key, sizeof key, "11202501%02d%02d00%02d30", day, hour, hour);
    lines.emplace_back(key, "1");
  }
  std::vector<std::string> skipped;
  const auto items = ParseScheduleLines(lines, &skipped);
  // The two bad lines plus kMaxScheduleItems+5 good ones give 7 skipped lines. The reasons come in
  // line order: the reserved period first, the end not later than its start second, then the five
  // lines beyond the limit.
  EXPECT_EQ(items.size(), kMaxScheduleItems);
  ASSERT_EQ(skipped.size(), 7u);
  EXPECT_NE(skipped[0].find("period"), std::string::npos);
  EXPECT_NE(skipped[1].find("later"), std::string::npos);
  EXPECT_NE(skipped[2].find("more than"), std::string::npos);
}

TEST(ScheduleItems, WeekdaysAndDayArithmetic) {
  // Weekdays are numbered 1 for Monday through 7 for Sunday.
  EXPECT_EQ(ScheduleWeekday({2024, 3, 1}), 5);    // a Friday
  EXPECT_EQ(ScheduleWeekday({2026, 12, 13}), 7);  // a Sunday
  // AddDays must cross a leap day and a year end.
  EXPECT_EQ(AddDays({2024, 2, 28}, 1), (ScheduleDate{2024, 2, 29}));
  EXPECT_EQ(AddDays({2024, 12, 31}, 1), (ScheduleDate{2025, 1, 1}));
}

// Helper that turns key/value pairs into parsed schedule items.
std::vector<ScheduleItem> Items(std::initializer_list<std::pair<const char*, const char*>> lines) {
  std::vector<ScheduleItem> items;
  for (const auto& [key, value] : lines) items.push_back(*ParseScheduleLine(key, value));
  return items;
}

TEST(SchedulePlan, ItemsRunInsideTheirRangeAndCombine) {
  const auto items = Items({
      {"31308001730", "113"},        // Wednesdays 08:00-17:30, record slots 1 and 3
      {"2200002359", "124"},         // every day, motion on slots 2 and 4
      {"112024030609001000", "12"},  // Wednesday 6 March 2024 09:00-10:00, record slot 2
      {"2112001300", "014"},         // off: never runs
  });
  const ScheduleDate wednesday{2024, 3, 6};
  const ScheduleDate thursday{2024, 3, 7};
  struct Case {
    ScheduleDate date;
    int minute;
    unsigned record;
    unsigned motion;
    size_t running;
  };
  // At 09:30 on Wednesday the record mask is 0b0111: slots 1 and 3 from the weekly item plus slot
  // 2 from the dated one. Motion is 0b1010 all day from the daily item on slots 2 and 4, and the
  // off item never counts.
  const Case cases[] = {
      {wednesday, 7 * 60 + 59, 0, 0b1010, 1},
      {wednesday, 8 * 60, 0b0101, 0b1010, 2},
      {wednesday, 9 * 60 + 30, 0b0111, 0b1010, 3},
      {wednesday, 10 * 60, 0b0101, 0b1010, 2},  // the end minute is not run
      {wednesday, 17 * 60 + 29, 0b0101, 0b1010, 2},
      {wednesday, 17 * 60 + 30, 0, 0b1010, 1},
      {wednesday, 23 * 60 + 59, 0, 0b1010, 1},  // 23:59 runs to midnight
      {thursday, 9 * 60 + 30, 0, 0b1010, 1},
      {thursday, 12 * 60 + 30, 0, 0b1010, 1},
  };
  for (const Case& c : cases) {
    const SchedulePlan plan = PlanAt(items, {c.date, c.minute});
    EXPECT_EQ(plan.recordSlots, c.record) << c.date.day << " " << c.minute;
    EXPECT_EQ(plan.motionSlots, c.motion) << c.date.day << " " << c.minute;
    EXPECT_EQ(plan.runningKeys.size(), c.running) << c.date.day << " " << c.minute;
  }
  // runningKeys follow the order the items were given, and the off item is absent.
  EXPECT_EQ(PlanAt(items, {wednesday, 9 * 60}).runningKeys,
            (std::vector<std::string>{"31308001730", "2200002359", "112024030609001000"}));
}

TEST(SchedulePlan, WeekStripsShowEachSlotsDayWithOverlaps) {
  const auto items = Items({{"31308001730", "113"}, {"2100001000", "11"}});
  // spans[slot][day] counts days from the given date. Each span holds a start and end minute and
  // three flags. The first flag is set where the slot records; the last is set where two items
  // cover the slot at once.
  const WeekPlan week = PlanWeek(items, {2024, 3, 5});  // a Tuesday
  // Slot 1 on Tuesday: recorded 00:00-10:00 by the daily item only.
  EXPECT_EQ(week.spans[0][0], (std::vector<PlanSpan>{{0, 600, true, false, false},
                                                     {600, 1440, false, false, false}}));
  // Slot 1 on Wednesday: both items cover 08:00-10:00.
  EXPECT_EQ(week.spans[0][1], (std::vector<PlanSpan>{{0, 480, true, false, false},
                                                     {480, 600, true, false, true},
                                                     {600, 1050, true, false, false},
                                                     {1050, 1440, false, false, false}}));
  // Slot 2 is in no item.
  for (int day = 0; day < kPlanDays; ++day) {
    // A slot no item names is one span over the whole 1440-minute day.
    EXPECT_EQ(week.spans[1][day], (std::vector<PlanSpan>{{0, 1440, false, false, false}}));
  }
}

}  // namespace
}  // namespace orvane
