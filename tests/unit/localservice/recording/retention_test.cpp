/*
 * Tests the retention rules that pick which recordings to delete, and ApplyRetention acting on a
 * real folder. It also tests the Gallery, which takes camera pictures at intervals and prunes old
 * ones. Every case measures age from the fixed kNow, so the cut-offs can be traced by hand.
 */
#include "recording/retention.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "recording/gallery.h"
#include "service_event_log.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const auto kNow = FromLocalStamp({2024, 5, 10, 12, 0, 0, 0});

// Sizes are given in mebibytes and shifted left by 20 bits into bytes; the name fills both leading
// fields ahead of the parsed stamp.
StoredRecording File(const std::string& name, uintmax_t megabytes) {
  return {name, name, *ParseRecordingFileName(name), megabytes << 20, 0};
}

TEST(Retention, OldestGoFirstByAgeThenBySize) {
  const std::vector<StoredRecording> files = {
      File("20240501100000_1.mkv", 1), File("20240503115900_2.mkv", 1),
      File("20240503120100_1.mkv", 1), File("20240509080000_1.mkv", 1),
      File("20240509080100_1.mkv", 1), File("20240510115900_1.mkv", 1)};
  struct Case {
    const char* what;
    RetentionLimits limits;
    std::string active;
    std::vector<std::string> deleted;
  };
  // Seven days before kNow falls between that day's 11:59 and 12:01 files, so only the two older
  // files expire by age. With the second limit, the oldest files go until the rest fit: six 1-unit
  // files under a limit of 4 lose the two oldest. In the combined case age removes two files, the
  // four left still exceed 2, and two more go.
  const Case cases[] = {
      {"older than seven days", {7, 0}, "", {"20240501100000_1.mkv", "20240503115900_2.mkv"}},
      {"nothing is old enough", {30, 0}, "", {}},
      {"a size limit takes the oldest until the rest fits",
       {30, 4},
       "",
       {"20240501100000_1.mkv", "20240503115900_2.mkv"}},
      {"age first, then size",
       {7, 2},
       "",
       {"20240501100000_1.mkv", "20240503115900_2.mkv", "20240503120100_1.mkv",
        "20240509080000_1.mkv"}},
      {"the file being written stays", {7, 0}, "20240501100000_1.mkv", {"20240503115900_2.mkv"}},
      {"a limit the files fit in", {30, 6}, "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectExpiredRecordings(files, kNow, c.limits, c.active), c.deleted) << c.what;
  }
}

TEST(Retention, DeletesOnlyOurOldFiles) {
  test::TempDir dir;
  for (const char* name : {"20240501100000_1.mkv", "20240509100000_1.mkv", "20240501_notes.txt",
                           "20240501100000.mkv"}) {
    dir.write(name, "x");
  }
  RecordingStore store(dir.str(), nullptr);
  // Only names in the full stamp-and-slot form are candidates: the notes file and the stamp
  // without a slot stay despite their age.
  ApplyRetention(store, kNow, {7, 0}, "", nullptr);
  EXPECT_FALSE(fs::exists(dir / "20240501100000_1.mkv"));
  EXPECT_TRUE(fs::exists(dir / "20240509100000_1.mkv"));
  EXPECT_TRUE(fs::exists(dir / "20240501_notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "20240501100000.mkv"));
}

TEST(Gallery, PicturesOfEveryCameraEachIntervalAndOldOnesPruned) {
  test::TempDir dir;
  test::SimulatedCameras cameras(2);
  Gallery gallery({true, 3, 2, dir.str() + "/gallery/"}, cameras, nullptr);
  auto count = [&] {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir / "gallery")) {
      n += entry.path().extension() == ".jpg";
    }
    return n;
  };
  // Each tick takes one picture per camera. A tick two minutes later adds nothing, and one three
  // minutes after the first adds two more.
  gallery.Tick(kNow);
  EXPECT_EQ(count(), 2u);
  EXPECT_TRUE(fs::exists(dir / "gallery" / "20240510120000_1_Demo_camera_1.jpg"));
  gallery.Tick(kNow + std::chrono::minutes(2));
  EXPECT_EQ(count(), 2u);
  gallery.Tick(kNow + std::chrono::minutes(3));
  EXPECT_EQ(count(), 4u);

  dir.write("gallery/20240507120000_1_Demo_camera_1.jpg", "old");
  dir.write("gallery/20240507120000_holiday.jpg", "old, but not ours");
  dir.write("gallery/20240508130000_2_Demo_camera_2.jpg", "within the two days");
  // Two days before kNow cuts between the 12:00 picture three days back and the 13:00 picture two
  // days back. The holiday file is kept because its name has no slot and camera.
  gallery.Prune(kNow);
  EXPECT_FALSE(fs::exists(dir / "gallery" / "20240507120000_1_Demo_camera_1.jpg"));
  EXPECT_TRUE(fs::exists(dir / "gallery" / "20240507120000_holiday.jpg"));
  EXPECT_TRUE(fs::exists(dir / "gallery" / "20240508130000_2_Demo_camera_2.jpg"));

  Gallery off({false, 3, 2, dir.str() + "/off/"}, cameras, nullptr);
  off.Tick(kNow);
  EXPECT_FALSE(fs::exists(dir / "off"));
}

TEST(Gallery, NamesCarryTheirTime) {
  // Each character in the camera name other than a letter or digit becomes an underscore, so the
  // space and the hash each give one.
  EXPECT_EQ(GalleryFileName(kNow, 3, "Network camera #2"),
            "20240510120000_3_Network_camera__2.jpg");
  EXPECT_EQ(GalleryPictureTime("20240510120000_3_Network_camera__2.jpg"), kNow);
  // Refused in turn: no slot or camera, a non-digit in the stamp, month 13, a non-JPEG extension,
  // a non-numeric slot, and slot 9.
  for (const char* name :
       {"20240510120000.jpg", "2024051012000x_3_a.jpg", "20241310120000_3_a.jpg",
        "20240510120000_3_a.png", "20240510120000_a.jpg", "20240510120000_9_a.jpg"}) {
    EXPECT_FALSE(GalleryPictureTime(name)) << name;
  }
}

}  // namespace
}  // namespace orvane
