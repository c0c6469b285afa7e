/*
 * Checks the schedule wizard: a wizard is built from camera rows, the keys of the items already
 * stored and today's date, then its public fields and setters are changed and Key(), Cameras(),
 * FinishAvailable() and Finish() are read back. The keys here are a period digit (1 date, 2 daily,
 * 3 weekly) and an action digit, then an optional date or weekday digit, then start and end as
 * HHMM. Finish() turns the state into a PI command and the stored result line, or into a refusal
 * outcome with no command. LoadItem() works the other way and fills the wizard from a stored key,
 * its camera list and its off state.
 */
#include "scheduler/schedule_wizard_logic.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A fixed today keeps the past-date check off the clock, so 2026-12-12 is always in the past here.
constexpr ScheduleDate kToday{2026, 12, 13};

// Cameras 1 and 2; the third field marks a camera as always on, and only the second gets it, and
// only when asked.
std::vector<ScheduleCameraRow> Rows(bool secondAlwaysOn = false) {
  return {{1, "Demo camera 1", false}, {2, "Demo camera 2", secondAlwaysOn}};
}

TEST(ScheduleWizardLogic, DefaultsMakeADailyWholeDayRecordingOfEveryCamera) {
  ScheduleWizardLogic wizard(Rows(), {}, kToday);
  const WizardFinish finish = wizard.Finish();
  EXPECT_EQ(finish.outcome, WizardFinish::kNew);
  // The defaults give key 2 (daily), 1 (record), 0000 to 2359. The command is PI, the key, '=', 1
  // for on, then the camera numbers 1 and 2 run together.
  EXPECT_EQ(finish.command, "PI2100002359=112");
  EXPECT_EQ(finish.resultLine, "2100002359=112");
}

TEST(ScheduleWizardLogic, KeysOfEachPeriodAndAction) {
  struct Case {
    WizardPeriod period;
    ScheduleDate date;
    int weekdayIndex;
    bool allDay;
    int start, end;
    WizardAction action;
    const char* key;
  };
  // Start and end are minutes after midnight: 540 and 720 are written 0900 and 1200, and 480 and
  // 1050 are written 0800 and 1730. An all-day item writes 0000 to 2359 whatever start and end
  // hold. Weekday index 2 is written as digit 3 and index 6 as 7, and no action writes action
  // digit 0.
  const Case cases[] = {
      {WizardPeriod::kDate, kToday, 0, true, 0, 0, WizardAction::kRecord, "112026121300002359"},
      {WizardPeriod::kDate,
       {2027, 1, 2},
       0,
       false,
       540,
       720,
       WizardAction::kMotion,
       "122027010209001200"},
      {WizardPeriod::kWeekly, kToday, 2, false, 480, 1050, WizardAction::kRecord, "31308001730"},
      {WizardPeriod::kWeekly, kToday, 6, true, 0, 0, WizardAction::kMotion, "32700002359"},
      {WizardPeriod::kDaily, kToday, 0, false, 0, 1, WizardAction::kNone, "2000000001"},
  };
  for (const Case& c : cases) {
    ScheduleWizardLogic wizard(Rows(), {}, kToday);
    wizard.period = c.period;
    wizard.date = c.date;
    wizard.weekdayIndex = c.weekdayIndex;
    wizard.allDay = c.allDay;
    wizard.start = c.start;
    wizard.end = c.end;
    wizard.SetAction(c.action);
    EXPECT_EQ(wizard.Key(), c.key);
  }
}

TEST(ScheduleWizardLogic, FinishRefusesPastDatesEmptyRangesAndDuplicates) {
  // The stored key is the default daily all-day recording, so the last Finish() below meets it as
  // a duplicate.
  ScheduleWizardLogic wizard(Rows(), {"2100002359"}, kToday);
  wizard.period = WizardPeriod::kDate;
  wizard.date = {2026, 12, 12};
  EXPECT_EQ(wizard.Finish().outcome, WizardFinish::kPastDate);
  wizard.date = kToday;
  wizard.allDay = false;
  // A start equal to its end is an empty range.
  wizard.start = wizard.end = 600;
  EXPECT_EQ(wizard.Finish().outcome, WizardFinish::kBadTimes);
  wizard.period = WizardPeriod::kDaily;
  wizard.allDay = true;
  const WizardFinish duplicate = wizard.Finish();
  EXPECT_EQ(duplicate.outcome, WizardFinish::kDuplicate);
  EXPECT_TRUE(duplicate.command.empty());
}

TEST(ScheduleWizardLogic, AlwaysOnCamerasStayCheckedForMotionButAreNotPutIntoTheItem) {
  ScheduleWizardLogic wizard(Rows(true), {}, kToday);
  wizard.SetAction(WizardAction::kMotion);
  // Camera 2 is always on, so unticking it under motion leaves it checked. Finish therefore stays
  // available, though Cameras() lists nothing.
  wizard.SetChecked(0, false);
  wizard.SetChecked(1, false);
  EXPECT_TRUE(wizard.rows()[1].checked);
  EXPECT_TRUE(wizard.FinishAvailable());
  EXPECT_EQ(wizard.Cameras(), "");
  // Recording is not covered by motion detection: the same camera is recorded when checked.
  wizard.SetAction(WizardAction::kRecord);
  EXPECT_EQ(wizard.Cameras(), "2");
}

// Finish for either action with the rows ticked or not, and with no camera in use at all. A
// recording item without cameras records every camera (the service reads an empty list so); a
// motion item needs a camera.
TEST(ScheduleWizardLogic, RecordingNeedsNoTickedCameraMotionDoes) {
  const struct {
    std::vector<ScheduleCameraRow> rows;
    WizardAction action;
    bool untickAll;
    bool available;
    bool everyCamera;
    const char* command;  // of Finish when available
  } cases[] = {
      {Rows(), WizardAction::kRecord, false, true, false, "PI2100002359=112"},
      {Rows(), WizardAction::kRecord, true, true, true, "PI2100002359=1"},
      {{}, WizardAction::kRecord, false, true, true, "PI2100002359=1"},
      {Rows(), WizardAction::kMotion, false, true, false, "PI2200002359=112"},
      {Rows(), WizardAction::kMotion, true, false, false, ""},
      {{}, WizardAction::kMotion, false, false, false, ""},
      {Rows(), WizardAction::kNone, false, false, false, ""},
  };
  // Unticking all of Rows() leaves no camera ticked, and the empty row list has none to begin
  // with. Either way a recording writes just '=1' and RecordsEveryCamera() is true, while motion
  // can't finish.
  for (const auto& c : cases) {
    ScheduleWizardLogic wizard(c.rows, {}, kToday);
    wizard.SetAction(c.action);
    if (c.untickAll) {
      for (int i = 0; i < static_cast<int>(c.rows.size()); ++i) wizard.SetChecked(i, false);
    }
    SCOPED_TRACE(testing::Message() << "rows " << c.rows.size() << " action "
                                    << static_cast<int>(c.action) << " untick " << c.untickAll);
    EXPECT_EQ(wizard.FinishAvailable(), c.available);
    EXPECT_EQ(wizard.RecordsEveryCamera(), c.everyCamera);
    if (c.available) {
      EXPECT_EQ(wizard.Finish().command, c.command);
    }
  }

  // Editing such an item shows it as it is stored, and finishing it unchanged sends nothing.
  ScheduleWizardLogic edit(Rows(), {"2100002359"}, kToday);
  // The arguments are the key, the camera list and whether the item is off; the empty list leaves
  // both rows unticked.
  edit.LoadItem("2100002359", "", false);
  EXPECT_FALSE(edit.rows()[0].checked || edit.rows()[1].checked);
  EXPECT_TRUE(edit.RecordsEveryCamera());
  EXPECT_EQ(edit.Finish().outcome, WizardFinish::kUnchanged);
}

TEST(ScheduleWizardLogic, EditingSendsTheReplaceFormOrNothing) {
  struct Case {
    bool off;
    bool changeTime;
    bool uncheckFirst;
    WizardFinish::Outcome outcome;
    const char* command;
    const char* line;
  };
  const Case cases[] = {
      {false, false, false, WizardFinish::kUnchanged, "", ""},
      {true, true, false, WizardFinish::kChanged, "PI2209001000=42200002359|12", "2209001000=012"},
      {false, true, false, WizardFinish::kChanged, "PI2209001000=22200002359|12", "2209001000=112"},
      {false, false, true, WizardFinish::kChanged, "PI2200002359=22200002359|2", "2200002359=12"},
  };
  for (const Case& c : cases) {
    // Both the loaded motion item and a daily recording are stored, so a changed key must not
    // collide with either.
    ScheduleWizardLogic wizard(Rows(), {"2200002359", "2100002359"}, kToday);
    wizard.LoadItem("2200002359", "12", c.off);
    EXPECT_EQ(wizard.action, WizardAction::kMotion);
    EXPECT_TRUE(wizard.allDay);
    // 09:00 to 10:00 gives the new key 2209001000. The command is PI, the new key, '=', 2 when on
    // or 4 when off, the old key, '|' and the cameras; the result line begins with 1 or 0 instead.
    if (c.changeTime) {
      wizard.allDay = false;
      wizard.start = 540;
      wizard.end = 600;
    }
    // The time and key stay as they were, yet dropping camera 1 still counts as a change, and only
    // camera 2 is sent.
    if (c.uncheckFirst) wizard.SetChecked(0, false);
    const WizardFinish finish = wizard.Finish();
    EXPECT_EQ(finish.outcome, c.outcome);
    EXPECT_EQ(finish.command, c.command);
    EXPECT_EQ(finish.resultLine, c.line);
  }
}

TEST(ScheduleWizardLogic, LoadingAnItemChecksExactlyItsSlotsPlusAlwaysOnOnes) {
  ScheduleWizardLogic motion({{1, "a", false}, {2, "b", true}, {3, "c", false}}, {}, kToday);
  // Key 3 1 5 0800 1730 reads as weekly, record, weekday digit 5 as index 4, and a start of 480
  // minutes.
  motion.LoadItem("31508001730", "3", false);
  EXPECT_EQ(motion.period, WizardPeriod::kWeekly);
  EXPECT_EQ(motion.weekdayIndex, 4);
  EXPECT_FALSE(motion.allDay);
  EXPECT_EQ(motion.start, 480);
  std::vector<bool> checked;
  for (const auto& row : motion.rows()) checked.push_back(row.checked);
  EXPECT_EQ(checked, (std::vector<bool>{false, false, true}));  // a recording item: no always-on

  ScheduleWizardLogic dated({{1, "a", false}, {2, "b", true}}, {}, kToday);
  // Date 2027-01-02 with motion: camera 1 comes from the list, and camera 2 is checked because it
  // is always on and the item is a motion one.
  dated.LoadItem("122027010209001200", "1", false);
  EXPECT_EQ(dated.period, WizardPeriod::kDate);
  EXPECT_EQ(dated.date, (ScheduleDate{2027, 1, 2}));
  EXPECT_TRUE(dated.rows()[0].checked);
  EXPECT_TRUE(dated.rows()[1].checked);
}

}  // namespace
}  // namespace orvane
