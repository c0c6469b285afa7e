// Schedules run by the real service on a replaced schedule clock.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "recording/minute_file_reader.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/service_session.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Each test starts one service under a chosen schedule clock and talks to it over a single
// session, so StartService must run before Exchange, Flag or any check that needs the service.
class ScheduleRunTest : public ::testing::Test {
 protected:
  ScheduleRunTest() { InitFolders(); }
  // Clearing the variable keeps one test's replaced clock from reaching a service started later in
  // the same test process.
  ~ScheduleRunTest() override { unsetenv("ORVANE_SCHEDULE_CLOCK"); }

  void StartService(const char* clock) {
    // The variable is set before the process is created so the child service inherits it; the last
    // argument 1 overwrites any value already there.
    setenv("ORVANE_SCHEDULE_CLOCK", clock, 1);
    service_ = std::make_unique<test::ServiceProcess>(port_);
    ASSERT_TRUE(service_->listening());
    session_ = std::make_unique<ServiceSession>(port_);
    ASSERT_TRUE(session_->Open());
    // The three PD commands are sent with their replies discarded, before any schedule item is
    // added.
    for (const char* command : {"PD10", "PD11", "PD12"}) Exchange(command);
  }

  std::string Exchange(const std::string& command) {
    std::string reply;
    uint8_t type = 0;
    EXPECT_TRUE(session_->Execute(command, reply, type)) << command;
    return reply;
  }
  // A status reply carries three characters before its flags, so flag p is character 3 + p; at()
  // throws on a reply too short to hold it.
  char Flag(int position) { return Exchange("PS").at(3 + position); }

  std::vector<fs::path> ScheduledFiles() const {
    std::vector<fs::path> files;
    const fs::path folder = env_.dataFolder() / "Recordings";
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      // Only names ending in _1.mkv are kept, and they are left in directory order, unsorted.
      if (entry.path().filename().string().ends_with("_1.mkv")) files.push_back(entry.path());
    }
    return files;
  }
  std::string Log() const { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); }

  test::IsolatedEnvironment env_;
  uint16_t port_ = test::FreePort();
  std::unique_ptr<test::ServiceProcess> service_;
  std::unique_ptr<ServiceSession> session_;
};

TEST_F(ScheduleRunTest, AnItemOfTheCurrentMinuteRecordsItsCamerasOnlyAndStopsAtItsEnd) {
  // The clock starts ten seconds before the next minute, so an item ending then finishes within
  // seconds of real time.
  StartService("2024-03-06 09:00:50");
  Exchange("PI2109000901=113");
  EXPECT_EQ(ReadSetting(cfg::kSchedulerItems, "2109000901", ""), "113");
  EXPECT_EQ(Exchange("PH1"), "PH 2109000901");
  EXPECT_EQ(Flag(kFlagScheduledRecording), '1');
  ASSERT_TRUE(test::WaitFor([&] { return !ScheduledFiles().empty(); }));

  // The schedule clock reaches 09:01 within seconds: the item ends, and its file is finished.
  ASSERT_TRUE(test::WaitFor([&] { return Exchange("PH1") == "PH "; }));
  // The flag falls once the recording has stopped, which may come a moment after the item ended.
  EXPECT_TRUE(test::WaitFor([&] { return Flag(kFlagScheduledRecording) == '0'; }));
  // The "Recorded " line means a file was finished, so the reader below opens complete files
  // rather than ones still being written.
  ASSERT_TRUE(test::WaitFor([&] { return Log().find("Recorded ") != std::string::npos; }));
  EXPECT_NE(Log().find("Schedule item 2109000901 ended"), std::string::npos);
  for (const fs::path& file : ScheduledFiles()) {
    MinuteFileReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(file.string(), {}, error)) << error;
    // 0b0101 sets bits 0 and 2 only, so any other slot in the file fails the check.
    EXPECT_EQ(reader.slotMask(), 0b0101u) << file;
    EXPECT_GT(reader.frameCount(), 0u) << file;
  }
}

TEST_F(ScheduleRunTest, SwitchingAnItemOffStopsItAtOnceAndMotionItemsSetTheirFlag) {
  StartService("2024-03-06T12:00:00");
  Exchange("PI31312001300=12");  // Wednesdays 12:00-13:00, slot 2
  Exchange("PI2200002359=13");   // motion on slot 3, all day
  EXPECT_EQ(Exchange("PH1"), "PH 31312001300;2200002359");
  EXPECT_EQ(Flag(kFlagScheduledRecording), '1');
  EXPECT_EQ(Flag(kFlagScheduledMotion), '1');
  // Value 0 leaves the item's key stored with "02", while value 3 removes the motion item's key,
  // as the two reads below show.
  Exchange("PI31312001300=0");
  Exchange("PI2200002359=3");
  EXPECT_EQ(Exchange("PH1"), "PH ");
  EXPECT_EQ(Flag(kFlagScheduledRecording), '0');
  EXPECT_EQ(Flag(kFlagScheduledMotion), '0');
  EXPECT_EQ(ReadSetting(cfg::kSchedulerItems, "31312001300", ""), "02");
  EXPECT_EQ(ReadSetting(cfg::kSchedulerItems, "2200002359", "gone"), "gone");
}

TEST_F(ScheduleRunTest, ABadClockIsLoggedAndTheComputersClockRuns) {
  // An unparsable clock is logged with "Schedule clock:", and items are still accepted and
  // reported afterwards.
  StartService("tomorrow at nine");
  EXPECT_TRUE(test::WaitFor([&] { return Log().find("Schedule clock:") != std::string::npos; }));
  Exchange("PI2100002359=1");
  EXPECT_EQ(Exchange("PH1"), "PH 2100002359");
}

}  // namespace
}  // namespace orvane
