#include "recordings/recording_space.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(RecordingSpace, TheLastDaysFilesSetTheRate) {
  test::TempDir folder;
  const auto now = fs::file_time_type::clock::now();
  const auto written = [&](const std::string& name, size_t bytes, std::chrono::minutes ago) {
    folder.write(name, std::string(bytes, 'x'));
    fs::last_write_time(folder / name, now - ago);
  };
  written("202603070710.avi", 3000, std::chrono::minutes(90));
  written("20260307071000_2.mkv", 500, std::chrono::minutes(90));  // the same minute, another kind
  written("202603070711.avi", 1000, std::chrono::minutes(5));
  written("202603050900.avi", 9000, std::chrono::hours(49));  // before the last day
  written("holiday.mp4", 5000, std::chrono::minutes(1));      // not a recording
  fs::create_directories(folder / "sub");
  const auto space = MeasureRecordingSpace(folder.str(), 0);
  ASSERT_TRUE(space);
  EXPECT_EQ(space->lastDayBytes, 4500u);
  EXPECT_EQ(space->recordedMinutes, 2);
  EXPECT_NEAR(static_cast<double>(space->observedSeconds), 91 * 60, 30)
      << "from the beginning of the oldest minute of the day";
  EXPECT_GT(space->freeBytes, 0u);

  // The reserve the service keeps is not free for recordings.
  const auto reserved = MeasureRecordingSpace(folder.str(), 1 << 30);
  ASSERT_TRUE(reserved);
  EXPECT_EQ(reserved->freeBytes, 0u);
  const auto byDefault = MeasureRecordingSpace(folder.str(), -1);
  ASSERT_TRUE(byDefault);
  const fs::space_info disc = fs::space(folder.path());
  EXPECT_NEAR(static_cast<double>(byDefault->freeBytes),
              static_cast<double>(disc.available - std::min<uint64_t>(disc.capacity / 50, 1 << 30)),
              64.0 * (1 << 20))
      << "another program may write meanwhile";

  EXPECT_FALSE(MeasureRecordingSpace("", 0));
  EXPECT_FALSE(MeasureRecordingSpace((folder / "absent").string(), 0));
}

TEST(RecordingSpace, NoFigureUntilTenMinutesThenTheRateOfTheObservedTime) {
  constexpr uint64_t kMB = 1 << 20;
  const struct {
    const char* what;
    RecordingSpace space;
    std::optional<uint64_t> days;
  } cases[] = {
      {"nothing recorded", {1000 * kMB, 0, 0, 0}, std::nullopt},
      {"seconds of recording", {1000 * kMB, kMB / 10, 1, 60}, std::nullopt},
      {"nine minutes", {1000 * kMB, 9 * kMB, 9, 540}, std::nullopt},
      // 10 MB in ten minutes is 1440 MB a day.
      {"ten minutes", {1440 * kMB, 10 * kMB, 10, 600}, 1},
      {"ten minutes, more free", {14400 * kMB, 10 * kMB, 10, 600}, 10},
      {"just under ten days", {14400 * kMB - 1, 10 * kMB, 10, 600}, 9},
      {"ten minutes of motion over twelve hours: 20 MB a day",
       {1440 * kMB, 10 * kMB, 10, 43200},
       72},
      {"a whole day", {1440 * kMB, 1440 * kMB, 1440, 86400}, 1},
      {"a file older than a day counts as a day", {1440 * kMB, 1440 * kMB, 1440, 90000}, 1},
      // Nine whole minutes and the one being written: 1600 MB a day.
      {"less time than minutes (clock moved): the minutes", {1600 * kMB, 10 * kMB, 10, 60}, 1},
      {"less time than minutes, just under", {1600 * kMB - 1, 10 * kMB, 10, 60}, 0},
      {"a full disc", {0, 10 * kMB, 10, 600}, 0},
      {"no overflow", {UINT64_MAX, 1, 10, 86400}, UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(c.space.DaysLeft(), c.days) << c.what;
}

// The old estimate divided the free space by what the last day held: after seconds of recording
// it gave tens of thousands of days, then fell all day long.
TEST(RecordingSpace, TheFigureHoldsStillWhileRecordingGoesOn) {
  constexpr uint64_t kPerMinute = 3 << 20;
  constexpr uint64_t kFree = uint64_t{200} << 30;
  const uint64_t expected = kFree / (kPerMinute * 1440);
  for (int minutes = RecordingSpace::kMinimumMinutes; minutes <= 24 * 60; minutes += 7) {
    // The minute being written holds half its bytes so far.
    const RecordingSpace space{kFree - minutes * kPerMinute, minutes * kPerMinute - kPerMinute / 2,
                               minutes, int64_t{minutes} * 60 - 30};
    const auto days = space.DaysLeft();
    ASSERT_TRUE(days) << minutes;
    EXPECT_LE(*days, expected) << minutes;
    EXPECT_GE(*days + 1, expected) << minutes;
  }
}

TEST(RecordingSpace, TheWarningComesOnceUntilTheSpaceIsBack) {
  LowSpaceWarning warning;
  EXPECT_FALSE(warning.Update(3));
  EXPECT_TRUE(warning.Update(0));
  EXPECT_FALSE(warning.Update(0));
  EXPECT_FALSE(warning.Update(std::nullopt));
  EXPECT_FALSE(warning.Update(0));
  EXPECT_FALSE(warning.Update(1));
  EXPECT_TRUE(warning.Update(0));
}

}  // namespace
}  // namespace orvane
