/*
 * Holds the choices of the schedule wizard's pages as plain fields, loads an existing item into
 * them for editing, and turns them into an item key, a camera string and a Finish decision. The
 * constructor ticks every camera row and starts on today's date. LoadItem, when called, records
 * the old key, cameras and on/off state that Finish compares against, and makes the logic count as
 * editing. SetChecked and SetAction keep always-on rows ticked under the motion choice, while
 * Cameras leaves those rows out of the item. Finish checks the date, the times and duplicates, in
 * that order, before deciding between a new, changed or unchanged item.
 */
#include "scheduler/schedule_wizard_logic.h"

#include <algorithm>

#include "servicelink/command_catalogue.h"

namespace orvane {

ScheduleWizardLogic::ScheduleWizardLogic(std::vector<ScheduleCameraRow> rows,
                                         std::vector<std::string> viewerKeys, ScheduleDate today)
    : rows_(std::move(rows)), viewerKeys_(std::move(viewerKeys)), today_(today) {
  // A new item starts on today's date, so picking the date period without changing the date passes
  // Finish's past-date check.
  date = today;
  for (ScheduleCameraRow& row : rows_) row.checked = true;
}

void ScheduleWizardLogic::LoadItem(std::string_view oldKey, std::string_view oldCameras,
                                   bool isOff) {
  oldKey_ = std::string(oldKey);
  oldCameras_ = std::string(oldCameras);
  oldOff_ = isOff;
  const auto item = ParseScheduleKey(oldKey);
  // A key that does not parse leaves the pages at their defaults; the old key, cameras and state
  // are still kept, and the camera ticks are still set below.
  if (item) {
    if (item->period == kPeriodDate) {
      period = WizardPeriod::kDate;
      date = item->date;
    } else if (item->period == kPeriodDaily) {
      period = WizardPeriod::kDaily;
    } else {
      period = WizardPeriod::kWeekly;
      // The key counts weekdays from 1 and the page from 0 (Monday), so weekday 1 gives index 0;
      // Key adds the 1 back.
      weekdayIndex = item->weekday - 1;
    }
    allDay = item->WholeDay();
    start = item->start;
    end = item->end;
    action = item->motion ? WizardAction::kMotion : WizardAction::kRecord;
  }
  // A recording item without cameras (every camera) shows no row ticked, as it is stored.
  for (ScheduleCameraRow& row : rows_) {
    // Each slot is one digit in the camera string: "13" ticks the rows of slots 1 and 3.
    const bool listed = oldCameras.find(static_cast<char>('0' + row.slot)) != std::string::npos;
    row.checked = listed || (row.alwaysOn && action == WizardAction::kMotion);
  }
}

void ScheduleWizardLogic::SetChecked(int index, bool checked) {
  // Indexes outside the rows are ignored.
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  ScheduleCameraRow& row = rows_[index];
  row.checked = checked || (row.alwaysOn && action == WizardAction::kMotion);
}

void ScheduleWizardLogic::SetAction(WizardAction value) {
  action = value;
  // Leaving the motion choice keeps the always-on rows ticked; the user can untick them
  // afterwards.
  if (action != WizardAction::kMotion) return;
  for (ScheduleCameraRow& row : rows_) {
    if (row.alwaysOn) row.checked = true;
  }
}

bool ScheduleWizardLogic::FinishAvailable() const {
  // A recording item without cameras records every camera, so it needs no ticked row.
  if (action == WizardAction::kRecord) return true;
  if (action == WizardAction::kNone) return false;
  return std::any_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.checked; });
}

bool ScheduleWizardLogic::RecordsEveryCamera() const {
  // An empty camera string with recording means every camera.
  return action == WizardAction::kRecord && Cameras().empty();
}

std::string ScheduleWizardLogic::Key() const {
  ScheduleItem item;
  item.period = period == WizardPeriod::kDate    ? kPeriodDate
                : period == WizardPeriod::kDaily ? kPeriodDaily
                                                 : kPeriodWeekly;
  item.date = date;
  item.weekday = weekdayIndex + 1;
  item.motion = action == WizardAction::kMotion;
  // All day is stored as 0 to kScheduleLastMinute, while the start and end fields keep the user's
  // times in case all day is unticked again.
  item.start = allDay ? 0 : start;
  item.end = allDay ? kScheduleLastMinute : end;
  std::string key = ScheduleKey(item);
  // ScheduleItem carries only a motion flag, so record and no action build the same key; the
  // no-action choice is written in afterwards as a '0' at index 1.
  if (action == WizardAction::kNone) key[1] = '0';
  return key;
}

std::string ScheduleWizardLogic::Cameras() const {
  std::string cameras;
  for (const ScheduleCameraRow& row : rows_) {
    // Motion detection that is always on needs no schedule; recording does.
    if (!row.checked || (row.alwaysOn && action == WizardAction::kMotion)) continue;
    // Only slots 1 to 4 are written, each as one digit.
    if (row.slot >= 1 && row.slot <= 4) cameras += static_cast<char>('0' + row.slot);
  }
  return cameras;
}

WizardFinish ScheduleWizardLogic::Finish() const {
  WizardFinish result;
  // The date check applies only to the date period; the first failing check returns with no
  // command.
  if (period == WizardPeriod::kDate && date < today_) {
    result.outcome = WizardFinish::kPastDate;
    return result;
  }
  // With all day the times are not checked; otherwise equal times fail too, e.g. start 600 and end
  // 600.
  if (!allDay && end <= start) {
    result.outcome = WizardFinish::kBadTimes;
    return result;
  }
  const std::string key = Key();
  const std::string cameras = Cameras();
  // An unchanged key is not a duplicate of itself, so editing only an item's cameras is allowed.
  if (key != oldKey_ &&
      std::find(viewerKeys_.begin(), viewerKeys_.end(), key) != viewerKeys_.end()) {
    result.outcome = WizardFinish::kDuplicate;
    return result;
  }
  if (!editing()) {
    result.outcome = WizardFinish::kNew;
    result.command = SwitchScheduleItemOn(key, cameras);
    // A new item is switched on, so its result line carries state 1.
    result.resultLine = key + "=1" + cameras;
  } else if (key != oldKey_ || cameras != oldCameras_) {
    result.outcome = WizardFinish::kChanged;
    // The edited item keeps its old state: it stays on when it was on, and its result line carries
    // 0 when it was off.
    result.command = ReplaceScheduleItem(key, oldKey_, cameras, !oldOff_);
    result.resultLine = key + (oldOff_ ? "=0" : "=1") + cameras;
  } else {
    // No command and no result line, yet Closes is still true.
    result.outcome = WizardFinish::kUnchanged;
  }
  return result;
}

}  // namespace orvane
