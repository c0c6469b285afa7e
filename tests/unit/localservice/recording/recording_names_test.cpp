/*
 * Tests the parsers and builders of recording names: minute and whole-hour keys, recording file
 * names with their kind and sequence, list days, the range of local stamps and the day record that
 * packs a kind of recording into two bits per minute. The last test checks how MergeMinuteKinds
 * orders the kinds.
 */
#include "recording/recording_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "recording/day_minutes.h"

namespace orvane {
namespace {

TEST(RecordingNames, KeysOfRunsAndHours) {
  struct Case {
    const char* text;
    bool valid;
    RecordingKey key;
  };
  // Twelve digits name a minute and ten digits a whole hour, with minute 0. Any other length, a
  // non-digit or an impossible date or time is refused, and 29 February passes only in a leap
  // year.
  const Case cases[] = {
      {"202405061430", true, {2024, 5, 6, 14, 30, false}},
      {"2024050614", true, {2024, 5, 6, 14, 0, true}},
      {"202402292359", true, {2024, 2, 29, 23, 59, false}},
      {"202302291200", false, {}},  // no 29 February in 2023
      {"202413061430", false, {}},
      {"202405061460", false, {}},
      {"2024050624", false, {}},
      {"20240506", false, {}},  // a day is no recording
      {"20240506143", false, {}},
      {"2024050614300", false, {}},
      {"20240506143x", false, {}},
      {"2024-5-06143", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    const auto key = ParseRecordingKey(c.text);
    ASSERT_EQ(key.has_value(), c.valid) << c.text;
    if (!key) continue;
    EXPECT_EQ(key->year, c.key.year) << c.text;
    EXPECT_EQ(key->month, c.key.month) << c.text;
    EXPECT_EQ(key->day, c.key.day) << c.text;
    EXPECT_EQ(key->hour, c.key.hour) << c.text;
    EXPECT_EQ(key->minute, c.key.minute) << c.text;
    EXPECT_EQ(key->wholeHour, c.key.wholeHour) << c.text;
  }
}

TEST(RecordingNames, FileNamesRoundTripAndStrangersAreNotOurs) {
  const LocalStamp start{2024, 5, 6, 14, 30, 5, 0};
  // The name is the fourteen-digit start, then the kind, then a sequence when one is given.
  // Parsing then formatting gives back the same name.
  EXPECT_EQ(FormatRecordingFileName(start, kKindContinuous), "20240506143005_1.mkv");
  EXPECT_EQ(FormatRecordingFileName(start, kKindMotion, 3), "20240506143005_2_3.mkv");
  for (const char* name : {"20240506143005_1.mkv", "20240506143005_2_3.mkv"}) {
    const auto parsed = ParseRecordingFileName(name);
    ASSERT_TRUE(parsed) << name;
    EXPECT_EQ(FormatRecordingFileName(parsed->start, parsed->kind, parsed->sequence), name);
  }
  // Refused: kind 3, another extension, a missing kind, second 60, a thirteen-digit stamp,
  // sequence 0, an empty or non-numeric sequence, a foreign name and a missing stamp.
  for (const char* name :
       {"20240506143005_3.mkv", "20240506143005_1.avi", "20240506143005.mkv",
        "20240506146005_1.mkv", "2024050614300_1.mkv", "20240506143005_1_0.mkv",
        "20240506143005_1_.mkv", "20240506143005_1_x.mkv", "notes.txt", "_1.mkv"}) {
    EXPECT_FALSE(ParseRecordingFileName(name)) << name;
  }
}

TEST(RecordingNames, ListDays) {
  EXPECT_TRUE(ParseListDay("20240506:0:0"));
  EXPECT_TRUE(ParseListDay("20240506"));
  // Eight digits form a valid day, with or without ":0:0". A short text, day 32, a non-digit, nine
  // digits and an empty text are refused.
  for (const char* text : {"2024050", "20240532:0:0", "2024050x:0:0", "202405061:0:0", ""}) {
    EXPECT_FALSE(ParseListDay(text)) << text;
  }
}

TEST(RecordingNames, StampsOfEveryValidYearStayInTheClock) {
  // Day lists accept any calendar year; the clock holds about 1678 to 2262.
  const LocalStamp stamps[] = {{1, 1, 1, 0, 0, 0, 0},
                               {1970, 1, 2, 0, 0, 0, 0},
                               {2024, 5, 6, 14, 30, 5, 250},
                               {9999, 12, 31, 23, 59, 59, 999}};
  auto previous = std::chrono::system_clock::time_point::min();
  for (const LocalStamp& stamp : stamps) {
    const auto when = FromLocalStamp(stamp);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch());
    // Year 1 and year 9999 must both map into the clock's range in microseconds, and the stamps
    // must stay in the same order.
    EXPECT_LE(std::abs(us.count()), kClockRangeMicroseconds) << stamp.year;
    EXPECT_GT(when, previous) << stamp.year;
    // A day later is still a moment of the clock.
    EXPECT_GT(when + std::chrono::hours(24), when) << stamp.year;
    previous = when;
  }
  const LocalStamp back = ToLocalStamp(FromLocalStamp(stamps[2]));
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.second, 5);
  EXPECT_EQ(back.millisecond, 250);
}

// Minute m of hour h sits in byte 5 + 16 h + m / 4, at bits 2 (m % 4) and up.
uint8_t KindAt(const std::string& record, int hour, int minute) {
  // Example: minute 41 of hour 7 is byte 5 + 112 + 10 = 127, shifted right by 2 and masked to two
  // bits.
  const auto byte = static_cast<uint8_t>(record[5 + 16 * hour + minute / 4]);
  return (byte >> (2 * (minute % 4))) & 3;
}

TEST(DayRecord, MinutesLandInTheirBitsAndNowhereElse) {
  DayMinutes kinds{};
  const struct {
    int hour, minute;
    uint8_t kind;
  } marks[] = {{7, 10, 1}, {7, 11, 1},  {7, 12, 1}, {7, 40, 2}, {7, 41, 2},
               {0, 0, 2},  {23, 59, 1}, {12, 3, 3}, {12, 4, 1}};
  for (const auto& m : marks) kinds[m.hour * 60 + m.minute] = m.kind;
  const std::string record = BuildDayRecord(2024, 5, 6, kinds);

  // The first five bytes are the header checked next. Each hour then takes 16 bytes: 60 minutes of
  // two bits fill 15, and the 16th stays zero.
  ASSERT_EQ(record.size(), kDayRecordSize);
  EXPECT_EQ(record.substr(0, 5), std::string("\xE8\x07\x05\x06\x00", 5));
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) {
      EXPECT_EQ(KindAt(record, hour, minute), kinds[hour * 60 + minute]) << hour << ":" << minute;
    }
    EXPECT_EQ(record[5 + 16 * hour + 15], 0) << "the unused byte of hour " << hour;
  }
  // The sample day: hour 7 has 111 at minutes 10-12 and 22 at 40-41.
  EXPECT_EQ(static_cast<uint8_t>(record[5 + 16 * 7 + 2]), 0x50);   // minutes 10, 11
  EXPECT_EQ(static_cast<uint8_t>(record[5 + 16 * 7 + 3]), 0x01);   // minute 12
  EXPECT_EQ(static_cast<uint8_t>(record[5 + 16 * 7 + 10]), 0x0A);  // minutes 40, 41
}

TEST(DayRecord, MotionOutranksContinuousInOneMinute) {
  // Motion outranks continuous in either order, and either kind replaces nothing.
  EXPECT_EQ(MergeMinuteKinds(kKindNothing, kKindContinuous), kKindContinuous);
  EXPECT_EQ(MergeMinuteKinds(kKindContinuous, kKindMotion), kKindMotion);
  EXPECT_EQ(MergeMinuteKinds(kKindMotion, kKindContinuous), kKindMotion);
  EXPECT_EQ(MergeMinuteKinds(kKindNothing, kKindNothing), kKindNothing);
}

}  // namespace
}  // namespace orvane
