#include "recording/disc_reserve.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/settings_catalogue.h"
#include "recording/recording_engine.h"
#include "recording/recording_store.h"
#include "service_event_log.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const auto kNow = FromLocalStamp({2024, 5, 10, 12, 0, 0, 0});
constexpr uint64_t kKiB = 1024;

// The name of a continuous recording that began `minutesAgo` minutes before kNow.
std::string MinuteAgo(int minutesAgo) {
  return FormatRecordingFileName(ToLocalStamp(kNow - std::chrono::minutes(minutesAgo)), 1);
}

uint64_t Allocated(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_blocks) * 512 : 0;
}

// A disc of a given size holding the folder: what the files in it take up is gone from the free
// space, and so is what the test says others keep on it.
class SimulatedDisc {
 public:
  SimulatedDisc(fs::path folder, uint64_t total) : folder_(std::move(folder)), total_(total) {}

  std::optional<DiscSpace> operator()(const std::string&) const {
    if (broken) return std::nullopt;
    const uint64_t used = Used() + others;
    return DiscSpace{total_, used < total_ ? total_ - used : 0};
  }
  uint64_t Used() const {
    uint64_t used = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) used += Allocated(entry.path());
    return used;
  }
  uint64_t Available() const { return (*this)("")->availableBytes; }
  // Makes the disc's free space exactly `free` bytes, through what others keep on it.
  void SetAvailable(uint64_t free) { others = total_ - Used() - free; }

  uint64_t others = 0;
  bool broken = false;

 private:
  fs::path folder_;
  uint64_t total_;
};

TEST(DiscReserve, TheDefaultIsTwoPercentOfTheDiscAtMostOneGigabyte) {
  const struct {
    uint64_t disc;
    int setting;
    uint64_t reserve;
  } cases[] = {
      {6 << 20, -1, (6 << 20) / 50},
      {uint64_t{50} << 30, -1, uint64_t{1} << 30},
      {uint64_t{2} << 40, -1, uint64_t{1} << 30},
      {uint64_t{2} << 40, 0, 0},
      {6 << 20, 3, 3 << 20},
      {uint64_t{2} << 40, 5000, uint64_t{5000} << 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cfg::RecordingReserveBytes(c.disc, c.setting), c.reserve)
        << c.disc << " bytes, setting " << c.setting;
  }
}

TEST(DiscReserve, TheOldestAreChosenUntilTheyGiveBackWhatIsNeeded) {
  const std::vector<SpareRecording> files = {{"a", 100}, {"b", 0}, {"c", 300}, {"d", 50}};
  const struct {
    uint64_t needed;
    std::vector<std::string> chosen;
  } cases[] = {
      {0, {}},
      {1, {"a"}},
      {100, {"a"}},
      {101, {"a", "b", "c"}},  // an empty file gives nothing and the next one is taken too
      {400, {"a", "b", "c"}},
      {401, {"a", "b", "c", "d"}},
      {10'000, {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectForSpace(files, c.needed), c.chosen) << c.needed;
  }
}

class DiscReserveTest : public ::testing::Test {
 protected:
  DiscReserveTest() {
    // 64 KiB per minute; the default reserve of the 10 MiB disc is about 205 KiB.
    for (int minutesAgo : {60, 50, 40, 30, 20, 1, 0}) folder.write(MinuteAgo(minutesAgo), Minute());
    reserve.SetNoticeListener([this](const std::string& text) { notices.push_back(text); });
  }

  static std::string Minute() { return std::string(64 * kKiB, 'm'); }
  std::vector<std::string> Ours() {
    std::vector<std::string> names;
    for (const auto& file : store.AllFiles()) names.push_back(file.name);
    return names;
  }
  std::string Log() const { return logFolder.read("service.log"); }
  size_t LogLines() const {
    const std::string log = Log();
    return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
  }

  test::TempDir folder;
  test::TempDir logFolder;
  ServiceEventLog log{(logFolder / "service.log").string()};
  RecordingStore store{folder.str(), nullptr};
  SimulatedDisc disc{folder.path(), 10 << 20};
  const uint64_t reserveBytes = cfg::RecordingReserveBytes(10 << 20, -1);
  DiscReserve reserve{store, -1, &log, [this](const std::string& f) { return disc(f); }};
  std::vector<std::string> notices;
};

TEST_F(DiscReserveTest, OnlyTheOldestOfOurOwnGoUntilHalfAReserveMoreIsFree) {
  // Files that are not ours to delete, all older than every recording.
  const test::TempDir elsewhere;
  elsewhere.write("kept.mkv", Minute());
  const std::string oldest = "20240101000000";
  const std::vector<std::string> others = {
      oldest + "_1_1.mkv", oldest + "_1.mkv.part", oldest + ".mkv",      oldest + "_3.mkv",
      "holiday.mp4",       oldest + "_1_0002.mkv", oldest + "_1.mkv.lnk"};
  for (const std::string& name : others) folder.write(name, Minute());
  const std::string link = oldest + "_1.mkv";
  const std::string secondName = oldest + "_2.mkv";
  ASSERT_EQ(symlink((elsewhere / "kept.mkv").c_str(), (folder / link).c_str()), 0);
  ASSERT_EQ(::link((elsewhere / "kept.mkv").c_str(), (folder / secondName).c_str()), 0);
  // The store lists these with the recordings; the reserve must still leave them.
  const std::vector<std::string> listed = Ours();
  for (const std::string& name : {oldest + "_1_1.mkv", secondName}) {
    ASSERT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  }

  disc.SetAvailable(reserveBytes);
  reserve.Check(kNow, "");
  EXPECT_EQ(Ours().size(), 9u) << "at the reserve nothing goes";
  EXPECT_EQ(LogLines(), 0u);

  disc.SetAvailable(reserveBytes - 1);
  reserve.Check(kNow, MinuteAgo(0));
  // Half a reserve more (about 103 KiB) is two 64 KiB minutes.
  EXPECT_FALSE(fs::exists(folder / MinuteAgo(60)));
  EXPECT_FALSE(fs::exists(folder / MinuteAgo(50)));
  EXPECT_TRUE(fs::exists(folder / MinuteAgo(40)));
  EXPECT_GE(disc.Available(), reserveBytes + reserveBytes / 2);
  const std::string log = Log();
  EXPECT_NE(log.find("under the reserve of 0.2 MB: deleted the 2 oldest recording files (" +
                     MinuteAgo(60) + " to " + MinuteAgo(50) + ", 0.1 MB)"),
            std::string::npos)
      << log;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0],
            "icoWThe disc of the recordings is almost full: the oldest recordings (2024-05-10 "
            "11:00 to 2024-05-10 11:10) were deleted so that recording goes on. Free some space "
            "to keep more.");

  // Short again within the same shortage: the next oldest go, the log says so, the user is not
  // told twice.
  disc.SetAvailable(reserveBytes - 1);
  reserve.Check(kNow, MinuteAgo(0));
  EXPECT_FALSE(fs::exists(folder / MinuteAgo(40)));
  EXPECT_FALSE(fs::exists(folder / MinuteAgo(30)));
  EXPECT_EQ(LogLines(), 2u);
  EXPECT_EQ(notices.size(), 1u);

  // Once the disc had room again, a new shortage is told again.
  disc.SetAvailable(2 * reserveBytes);
  reserve.Check(kNow, MinuteAgo(0));
  disc.SetAvailable(0);
  reserve.Check(kNow, MinuteAgo(0));
  EXPECT_FALSE(fs::exists(folder / MinuteAgo(20)));
  EXPECT_EQ(notices.size(), 2u);

  // What is left is recent or being written, or not ours: kept, and said once.
  const size_t lines = LogLines();
  for (int i = 0; i < 3; ++i) reserve.Check(kNow, MinuteAgo(0));
  EXPECT_TRUE(fs::exists(folder / MinuteAgo(1)));
  EXPECT_TRUE(fs::exists(folder / MinuteAgo(0)));
  EXPECT_EQ(LogLines(), lines + 1);
  EXPECT_NE(Log().find("and no older recording is left to delete"), std::string::npos);
  EXPECT_EQ(notices.size(), 2u);
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_symlink(folder / link));
  EXPECT_TRUE(fs::exists(folder / secondName));
  EXPECT_EQ(fs::file_size(elsewhere / "kept.mkv"), 64 * kKiB);
}

TEST_F(DiscReserveTest, NoReserveOrNoMeasureDeletesNothing) {
  disc.SetAvailable(0);
  DiscReserve none(store, 0, &log, [this](const std::string& f) { return disc(f); });
  none.Check(kNow, "");
  EXPECT_EQ(Ours().size(), 7u);

  disc.broken = true;
  for (int i = 0; i < 3; ++i) reserve.Check(kNow, "");
  EXPECT_EQ(Ours().size(), 7u);
  EXPECT_EQ(LogLines(), 1u) << "the failure is logged once";
  EXPECT_NE(Log().find("Cannot measure the free space of " + folder.str()), std::string::npos);
  EXPECT_TRUE(notices.empty());
}

// The same picture of each camera every time: recording costs only the writing.
class RepeatedPictures : public FrameSource {
 public:
  explicit RepeatedPictures(int cameras) {
    test::SimulatedCameras source(cameras);
    for (int slot = 1; slot <= cameras; ++slot) pictures_.push_back(*source.Capture(slot, kNow));
  }
  std::optional<CapturedPicture> Capture(int slot, std::chrono::system_clock::time_point) override {
    if (slot < 1 || slot > static_cast<int>(pictures_.size())) return std::nullopt;
    return pictures_[static_cast<size_t>(slot - 1)];
  }

 private:
  std::vector<CapturedPicture> pictures_;
};

// The recorder fills a small disc for twelve minutes; checked every second as the service does,
// the reserve keeps room on it, the newest minutes are all there and the others' file stays.
TEST(DiscReserveRecording, RecordingGoesOnWithTheNewestMinutesOnAFullDisc) {
  test::TempDir folder;
  folder.write("holiday.mp4", std::string(64 * kKiB, 'h'));
  RepeatedPictures cameras(2);
  // The disc holds about six minutes of the two cameras.
  uint64_t minuteBytes = 0;
  {
    test::TempDir probe;
    RecordingEngine engine(probe.str(), cameras, nullptr);
    engine.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
    test::RecordFrames(engine, kNow, 300);
    engine.Close();
    for (const auto& entry : fs::directory_iterator(probe.path())) {
      minuteBytes += Allocated(entry.path());
    }
  }
  ASSERT_GT(minuteBytes, 0u);
  SimulatedDisc disc(folder.path(), 6 * minuteBytes);
  RecordingStore store(folder.str(), nullptr);
  DiscReserve reserve(store, -1, nullptr, [&disc](const std::string& f) { return disc(f); });
  RecordingEngine engine(folder.str(), cameras, nullptr);
  engine.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
  constexpr int kMinutes = 12;
  uint64_t leastFree = disc.Available();
  for (int i = 0; i < kMinutes * 300; ++i) {
    const auto now = kNow + i * test::kFramePeriod;
    engine.Tick(now);
    if (i % 5 == 0) reserve.Check(now, engine.ActiveFile());
    leastFree = std::min(leastFree, disc.Available());
  }
  engine.Close();
  EXPECT_GT(leastFree, 0u) << "the disc never filled";
  const std::vector<StoredRecording> files = store.AllFiles();
  ASSERT_GE(files.size(), 3u);
  EXPECT_LE(files.size(), 6u);
  EXPECT_EQ(files.back().name,
            FormatRecordingFileName(ToLocalStamp(kNow + (kMinutes - 1) * 1min), 1));
  for (size_t i = 1; i < files.size(); ++i) {
    EXPECT_EQ(FromLocalStamp(files[i].parsed.start) - FromLocalStamp(files[i - 1].parsed.start),
              1min)
        << "no minute is missing between " << files[i - 1].name << " and " << files[i].name;
  }
  EXPECT_TRUE(fs::exists(folder / "holiday.mp4"));
}

}  // namespace
}  // namespace orvane
