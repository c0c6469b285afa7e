/*
 * Tests the scheduler end to end through the command handler. PI commands edit the scheduler items
 * in the settings file, ScheduleRunner evaluates them at a moment the test sets, and PH and PS
 * report what runs. The fixture builds state, recordings, runner, schedule commands and handler in
 * member order. The runner reads the time from moment_, so a test moves the clock by changing it
 * and calling Evaluate. A separate test covers how ScheduleClock parses a start time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "base/settings.h"
#include "local_service_state.h"
#include "recordings.h"
#include "schedule/schedule_clock.h"
#include "schedule/schedule_runner.h"
#include "service_event_log.h"
#include "servicelink/command_catalogue.h"
#include "session/command_handler.h"
#include "session/schedule_commands.h"
#include "support/manual_clock.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

class ScheduleServiceTest : public ::testing::Test {
 protected:
  ScheduleServiceTest() {
    InitFolders();
    // Keeps each slot mask the runner reports for motion, so tests can check both the arming and
    // the later disarming.
    runner_.SetMotionSlotsListener([this](unsigned slots) { motionSlots_.push_back(slots); });
    handler_.SetScheduleCommands(&commands_);
  }

  std::string Send(const std::string& command) { return handler_.Handle(1, command, 0).payload; }
  Lines Items() const { return ReadSection(cfg::kSchedulerItems); }
  std::string Log() const { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); }
  // Skips the first three characters of the PS reply and takes kStatusFlagCount flag characters.
  std::string Flags() { return Send("PS").substr(3, kStatusFlagCount); }

  test::IsolatedEnvironment env_;
  ServiceEventLog log_{(env_.dataFolder() / "orvane_server.log").string()};
  LocalServiceState state_{CameraList::Build(4, {}), &log_};
  Recordings recordings_{state_, log_, test::RecordingsIn(env_.dataFolder() / "rec")};
  ScheduleMoment moment_{{2024, 3, 6}, 9 * 60};  // a Wednesday, 09:00
  ScheduleRunner runner_{recordings_.engine(), state_, log_, [this] { return moment_; }};
  ScheduleCommands commands_{runner_, log_};
  CommandHandler handler_{state_, log_, recordings_};
  std::vector<unsigned> motionSlots_;
};

TEST_F(ScheduleServiceTest, ItemCommandsWriteTheSettingsInEveryForm) {
  // Each step leaves the items shown. Op 1 stores the slots switched on and op 0 switches the item
  // off but keeps them. Op 2 moves the named old item to the new key and switches it on, op 4
  // moves it but leaves it off, and op 3 deletes it. The first character of the stored value is
  // the on/off state.
  const std::pair<const char*, Lines> steps[] = {
      {"PI2100002359=113", {{"2100002359", "113"}}},
      {"PI2100002359=0", {{"2100002359", "013"}}},
      {"PI2100002359=12", {{"2100002359", "12"}}},
      {"PI31308001730=22100002359|34", {{"31308001730", "134"}}},
      {"PI31308001730=431308001730|1", {{"31308001730", "01"}}},
      {"PI2200002359=1", {{"31308001730", "01"}, {"2200002359", "1"}}},
      {"PI2200002359=3", {{"31308001730", "01"}}},
  };
  for (const auto& [command, lines] : steps) {
    EXPECT_EQ(Send(command), "") << command;
    EXPECT_EQ(Items(), lines) << command;
  }
}

TEST_F(ScheduleServiceTest, BadItemCommandsChangeNothingAndAreLogged) {
  WriteSetting(cfg::kSchedulerItems, "2100002359", "11");
  const std::string before = env_.appdata().read("Orvane/Orvane/orvane_server.ini");
  const char* bad[] = {
      "PI210000235=11",   // key one short
      "PI4100002359=11",  // reserved period
      "PI11202502300000"
      "2359=11",                     // 30 February
      "PI2108000800=11",             // end not after start
      "PI2100002359=15",             // slot 5
      "PI2100002359=111",            // slot twice
      "PI2200002359=0",              // switching off an unknown item
      "PI2200002359=3",              // deleting an unknown item
      "PI2200002359=22300002359|1",  // replacing an unknown item
      "PI2100002359=22100002359",    // replacing without the old key
      "PI2100002359=9",              // unknown operation
      "PI2100002359",                // no operation
  };
  for (const char* command : bad) {
    // A refusal answers with an empty reply, the same as a success, so only the settings and the
    // log tell them apart.
    EXPECT_EQ(Send(command), "") << command;
  }
  WriteSetting(cfg::kSchedulerItems, "2200002359", "1");
  // Replacing onto a key that another item holds is the one extra refusal counted below.
  EXPECT_EQ(Send("PI2200002359=22100002359|1"), "");  // the new key belongs to another item
  EXPECT_EQ(Items(), (Lines{{"2100002359", "11"}, {"2200002359", "1"}}));
  DeleteSetting(cfg::kSchedulerItems, "2200002359");
  // Removing the helper line must leave the ini byte-for-byte as before, which shows that no
  // refused command wrote anything.
  EXPECT_EQ(env_.appdata().read("Orvane/Orvane/orvane_server.ini"), before);
  const std::string log = Log();
  size_t refusals = 0;
  for (size_t at = log.find("Schedule command refused"); at != std::string::npos;
       at = log.find("Schedule command refused", at + 1)) {
    ++refusals;
  }
  EXPECT_EQ(refusals, std::size(bad) + 1);
}

TEST_F(ScheduleServiceTest, NoMoreItemsAreAddedPastTheLimit) {
  for (size_t i = 0; i < kMaxScheduleItems; ++i) {
    char key[32];
    // Keys differ by day (1 to 28) and hour (i / 28), so every planted item is distinct; for
    // example, i = 30 gives day 3, hour 1.
    std::snprintf(key, sizeof key, "11202501%02zu%02zu00%02zu30", i % 28 + 1, i / 28, i / 28);
    WriteSetting(cfg::kSchedulerItems, key, "1");
  }
  // Once the limit is reached, the extra item is refused and logged.
  Send("PI2100002359=1");
  EXPECT_EQ(Items().size(), kMaxScheduleItems);
  EXPECT_NE(Log().find("items already"), std::string::npos);
}

TEST_F(ScheduleServiceTest, RunningItemsRecordTheirSlotsArmMotionAndAnswerPh) {
  Send("PI2114001500=113");  // records slots 1 and 3, later today
  Send("PI31308001000=12");  // Wednesdays 08:00-10:00, records slot 2
  Send("PI2200002359=14");   // every day, motion on slot 4
  // At 09:00 the 14:00-15:00 item has not begun, so PH1 lists only the Wednesday item and the
  // daily item.
  EXPECT_EQ(Send("PH1"), "PH 31308001000;2200002359");
  // Only record items add slots: slot 2 is bit 1. The daily item's slot 4 goes to the motion
  // listener as 0b1000 and not into RecordSlots.
  EXPECT_EQ(runner_.RecordSlots(), 0b0010u);
  EXPECT_EQ(motionSlots_, (std::vector<unsigned>{0b1000u}));
  EXPECT_TRUE(recordings_.engine().Status().scheduled);
  std::string flags = Flags();
  EXPECT_EQ(flags[kFlagScheduledMotion], '1');
  EXPECT_EQ(flags[kFlagScheduledRecording], '1');

  moment_.minute = 14 * 60 + 30;  // the Wednesday item has ended, the daily one runs
  runner_.Evaluate();
  EXPECT_EQ(Send("PH1"), "PH 2114001500;2200002359");
  // Slots 1 and 3 give bits 0 and 2.
  EXPECT_EQ(runner_.RecordSlots(), 0b0101u);

  Send("PI2114001500=0");  // switching off stops it at once
  Send("PI2200002359=3");
  EXPECT_EQ(Send("PH1"), "PH ");
  EXPECT_EQ(runner_.RecordSlots(), 0u);
  // Motion is disarmed by a notification of 0 once no item asks for it.
  EXPECT_EQ(motionSlots_, (std::vector<unsigned>{0b1000u, 0u}));
  EXPECT_FALSE(recordings_.engine().Status().scheduled);
  flags = Flags();
  EXPECT_EQ(flags[kFlagScheduledMotion], '0');
  EXPECT_EQ(flags[kFlagScheduledRecording], '0');
  // Only PH1 answers with the list; PH0 gets an empty reply.
  EXPECT_EQ(Send("PH0"), "");
}

TEST_F(ScheduleServiceTest, LinesThatCannotRunAreLoggedOnceAndLeftInTheFile) {
  WriteSetting(cfg::kSchedulerItems, "4100002359", "1");
  WriteSetting(cfg::kSchedulerItems, "2100002359", "19");
  // Although the items are evaluated three times, each line that cannot run is logged once and
  // stays in the settings.
  for (int i = 0; i < 3; ++i) runner_.Evaluate();
  const std::string log = Log();
  size_t lines = 0;
  for (size_t at = log.find("not run: "); at != std::string::npos;
       at = log.find("not run: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(Items().size(), 2u);
  EXPECT_EQ(Send("PH1"), "PH ");
}

TEST_F(ScheduleServiceTest, StoppingTheRunnerEndsScheduledRecording) {
  Send("PI2100002359=1");
  // An item given no slots after its operation records all slots.
  EXPECT_EQ(runner_.RecordSlots(), kAllScheduleSlots);
  // Stopping clears scheduled recording, and PH1 then lists nothing.
  runner_.Stop();
  EXPECT_FALSE(recordings_.engine().Status().scheduled);
  EXPECT_EQ(Send("PH1"), "PH ");
}

TEST(ScheduleClock, StartsAtTheGivenLocalTimeAndRunsOn) {
  test::ManualClock base;
  ScheduleClock clock(base);
  ASSERT_TRUE(clock.StartAt("2024-03-06 09:15"));
  EXPECT_EQ(clock.Moment().date, (ScheduleDate{2024, 3, 6}));
  EXPECT_EQ(clock.Moment().minute, 9 * 60 + 15);
  // Advancing the base clock carries the moment along: 09:15 plus 50 minutes is 10:05.
  base.Advance(std::chrono::minutes(50));
  EXPECT_EQ(clock.Moment().minute, 10 * 60 + 5);
  // A T separator and seconds are also accepted.
  ASSERT_TRUE(clock.StartAt("2024-03-06T23:59:30"));
  for (const char* bad : {"2024-02-30 09:00", "2024-03-06 24:00", "2024-03-06", "09:00",
                          "2024-03-06 09:00:61", "2024/03/06 09:00", "x"}) {
    EXPECT_FALSE(clock.StartAt(bad)) << bad;
    // A refused string leaves the offset at zero, not at the earlier accepted start.
    EXPECT_EQ(clock.offset().count(), 0) << bad;
  }
}

}  // namespace
}  // namespace orvane
