#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/schedule_items.h"

namespace orvane {

// A camera row of the wizard's action page: a camera in a preview slot. An always-on camera has
// motion detection switched on in its own settings: for the motion choice it stays checked and is
// not put into the item (it is watched anyway).
struct ScheduleCameraRow {
  int slot = 0;
  std::string name;
  bool alwaysOn = false;
  bool checked = true;
};

enum class WizardPeriod { kDaily, kDate, kWeekly };
enum class WizardAction { kNone, kRecord, kMotion };

// What Finish decided.
struct WizardFinish {
  enum Outcome {
    kPastDate,   // the date is before today: back to the period page
    kBadTimes,   // the end is not later than the start: back to the time page
    kDuplicate,  // another item has this key: nothing is saved
    kNew,        // a new item: command queued, result line for the viewer
    kChanged,    // the edited item changed: command queued, result line for the viewer
    kUnchanged,  // the edited item did not change: nothing is sent
  };
  Outcome outcome = kUnchanged;
  std::string command;
  std::string resultLine;  // key + "=" + state + cameras

  bool Closes() const { return outcome == kNew || outcome == kChanged || outcome == kUnchanged; }
};

// The choices of the three wizard pages and the Finish check. Toolkit-free; the wizard window shows
// and edits these fields.
class ScheduleWizardLogic {
 public:
  // rows: the cameras in use, in slot order; otherKeys: the keys the viewer lists.
  ScheduleWizardLogic(std::vector<ScheduleCameraRow> rows, std::vector<std::string> viewerKeys,
                      ScheduleDate today);

  // Edit: loads an existing item. The cameras rows end up checked exactly for the item's slots
  // (none for a recording item of every camera), plus the always-on rows.
  void LoadItem(std::string_view oldKey, std::string_view oldCameras, bool isOff);

  bool editing() const { return !oldKey_.empty(); }

  // Page 1.
  WizardPeriod period = WizardPeriod::kDaily;
  ScheduleDate date;
  int weekdayIndex = 0;  // 0 = Monday
  // Page 2.
  bool allDay = true;
  int start = 8 * 60;  // minutes after midnight; office hours until the user picks others
  int end = 18 * 60;
  // Page 3.
  WizardAction action = WizardAction::kRecord;
  const std::vector<ScheduleCameraRow>& rows() const { return rows_; }
  // A click on a row's check box; an always-on row stays checked for the motion choice.
  void SetChecked(int index, bool checked);
  void SetAction(WizardAction value);

  // Always for Record continuously; for the motion choice while a row is checked.
  bool FinishAvailable() const;
  // Record continuously with no camera ticked: the item lists no camera, which means every one.
  bool RecordsEveryCamera() const;
  // The key and cameras the pages describe now.
  std::string Key() const;
  std::string Cameras() const;
  WizardFinish Finish() const;

 private:
  std::vector<ScheduleCameraRow> rows_;
  std::vector<std::string> viewerKeys_;
  ScheduleDate today_;
  std::string oldKey_;
  std::string oldCameras_;
  bool oldOff_ = false;
};

}  // namespace orvane
