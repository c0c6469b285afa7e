/*
 * Tests RecordingStore over a temporary folder of planted files. FilesOf gathers the run of minute
 * files that a minute or hour key names, and DayRecord packs a day's minutes into a fixed-size
 * record. Files are planted with a minute-old modification time unless told otherwise. Each test
 * counts "cannot be read" lines in the shared service log to check that an unreadable recording is
 * reported exactly once.
 */
#include "recording/recording_store.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <fstream>

#include "recording/day_minutes.h"
#include "service_event_log.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// What a readable recording begins with: the container signature, and a cluster after the header.
const std::string kReadableHead = std::string("\x1A\x45\xDF\xA3", 4) + std::string(40, '\0') +
                                  std::string("\x1F\x43\xB6\x75", 4) + std::string(40, 'x');

class RecordingStoreTest : public ::testing::Test {
 protected:
  // Writes the file and, when old is set, backdates its access and modification times by 60
  // seconds; a fresh file stands for one still being written.
  void Plant(const std::string& name, const std::string& content = kReadableHead, bool old = true) {
    dir_.write(name, content);
    if (old) {
      // Left alone for a minute: no longer possibly being written.
      const time_t then = time(nullptr) - 60;
      const utimbuf times{then, then};
      utime((dir_ / name).c_str(), &times);
    }
  }
  std::vector<std::string> Names(const std::vector<StoredRecording>& files) {
    std::vector<std::string> names;
    // Characters 8 to 13 of a name such as 20240506071000_1.mkv are its time of day, here 071000.
    for (const StoredRecording& file : files) names.push_back(file.name.substr(8, 6));
    return names;
  }
  // Counts every occurrence of the phrase in the log, searching on from one past each hit so that
  // no match is counted twice.
  int LoggedBroken() {
    const std::string log = dir_.read("service.log");
    int n = 0;
    for (size_t at = log.find("cannot be read"); at != std::string::npos;
         at = log.find("cannot be read", at + 1)) {
      ++n;
    }
    return n;
  }

  test::TempDir dir_;
  ServiceEventLog log_{(dir_ / "service.log").string()};
  // The log is written into the same folder the store lists, so service.log lies beside the
  // planted recordings.
  RecordingStore store_{dir_.str(), &log_};
};

TEST_F(RecordingStoreTest, RunsEndAtAGapOrWithTheHourAndHoursTakeEveryMinute) {
  for (const char* name :
       {"20240506071000_1.mkv", "20240506071100_1.mkv", "20240506071200_1.mkv",
        "20240506074000_2.mkv", "20240506074100_2.mkv", "20240506074130_1.mkv",
        "20240506075900_1.mkv", "20240506080000_1.mkv", "20240505071000_1.mkv"}) {
    Plant(name);
  }
  Plant("20240506072000_1.mkv", "garbage, as a killed writer or a stranger may leave");
  Plant("notes.txt");
  dir_.write("20240506072100_1.mkv/inner", "a folder, not a recording");

  struct Case {
    const char* key;
    std::vector<std::string> minutes;
  };
  // A minute key lists its run from that minute on while the minutes stay consecutive: 0710 to
  // 0712 form one run and the gap at 0713 ends it. The run at 0759 stops before 08:00 because a
  // run ends with the hour. An hour key lists every file of that hour and day, but not the
  // previous day's 0710.
  const Case cases[] = {
      {"202405060710", {"071000", "071100", "071200"}},
      {"202405060711", {"071100", "071200"}},
      {"202405060740", {"074000", "074100", "074130"}},
      {"202405060759", {"075900"}},
      {"2024050607", {"071000", "071100", "071200", "074000", "074100", "074130", "075900"}},
      {"202405060713", {}},
      {"202405060720", {}},  // unreadable
      {"2024050609", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(store_.FilesOf(*ParseRecordingKey(c.key))), c.minutes) << c.key;
  }

  const std::string record = store_.DayRecord({2024, 5, 6});
  ASSERT_EQ(record.size(), kDayRecordSize);
  // Hours are 16-byte slices after the first five bytes. The expected bytes fit two bits per
  // minute and four minutes per byte, with the earliest minute in the lowest bits: byte 2 holds
  // minutes 8 to 11, so 0x50 sets minutes 10 and 11 to 1.
  const std::string hour7 = record.substr(5 + 16 * 7, 16);
  EXPECT_EQ(static_cast<uint8_t>(hour7[2]), 0x50);         // 10, 11: kind 1
  EXPECT_EQ(static_cast<uint8_t>(hour7[3]), 0x01);         // 12: kind 1
  EXPECT_EQ(static_cast<uint8_t>(hour7[5]), 0x00);         // 20: unreadable, 21: a folder
  EXPECT_EQ(static_cast<uint8_t>(hour7[10]), 0x0A);        // 40, 41: motion wins over 41's kind 1
  EXPECT_EQ(static_cast<uint8_t>(hour7[14]), 0x40);        // 59
  EXPECT_EQ(static_cast<uint8_t>(record[5 + 16 * 8]), 1);  // 08:00
  EXPECT_EQ(LoggedBroken(), 1) << "reported once, however often the day is listed";
}

TEST_F(RecordingStoreTest, FilesAddedOrDeletedBehindItsBackAreSeen) {
  const CalendarDay day{2024, 5, 6};
  const std::string empty = store_.DayRecord(day);
  // Each DayRecord call reflects the folder as it is now: planting and then removing a file moves
  // the record away from the empty one and back.
  Plant("20240506100000_1.mkv");
  EXPECT_NE(store_.DayRecord(day), empty);
  std::filesystem::remove(dir_ / "20240506100000_1.mkv");
  EXPECT_EQ(store_.DayRecord(day), empty);

  // A file just begun may not have its first cluster yet: skipped quietly until it is old.
  Plant("20240506110000_1.mkv", std::string("\x1A\x45\xDF\xA3", 4), false);
  EXPECT_EQ(store_.DayRecord(day), empty);
  EXPECT_EQ(LoggedBroken(), 0);
  // Rewritten with a backdated time, the same short file is now counted as broken and logged.
  Plant("20240506110000_1.mkv", std::string("\x1A\x45\xDF\xA3", 4), true);
  EXPECT_EQ(store_.DayRecord(day), empty);
  EXPECT_EQ(LoggedBroken(), 1);

  // A missing folder is an empty day.
  RecordingStore missing((dir_ / "nowhere").string(), &log_);
  EXPECT_EQ(missing.DayRecord(day), empty);
}

}  // namespace
}  // namespace orvane
