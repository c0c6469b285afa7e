#include "recordings/recording_space.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(RecordingSpace, TheLastDaysFilesSetTheRate) {
  test::TempDir folder;
  folder.write("202603070710.avi", std::string(3000, 'x'));
  folder.write("202603070711.avi", std::string(1000, 'x'));
  folder.write("202603050900.avi", std::string(9000, 'x'));
  folder.write("holiday.mp4", std::string(5000, 'x'));  // not a recording
  fs::last_write_time(folder / "202603050900.avi",
                      fs::file_time_type::clock::now() - std::chrono::hours(49));
  fs::create_directories(folder / "sub");
  const auto space = MeasureRecordingSpace(folder.str());
  ASSERT_TRUE(space);
  EXPECT_EQ(space->lastDayBytes, 4000u);
  EXPECT_GT(space->freeBytes, 0u);

  EXPECT_EQ((RecordingSpace{10'000, 4000}.DaysLeft()), 2u);
  EXPECT_EQ((RecordingSpace{3999, 4000}.DaysLeft()), 0u);
  EXPECT_FALSE((RecordingSpace{10'000, 0}.DaysLeft())) << "nothing recorded: no estimate";
  EXPECT_FALSE(MeasureRecordingSpace(""));
  EXPECT_FALSE(MeasureRecordingSpace((folder / "absent").string()));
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
