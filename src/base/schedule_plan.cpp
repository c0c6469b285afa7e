/*
 * Evaluates the parsed schedule: which items run at a moment and which slots they drive, and a
 * week's picture per slot and day. Both use RunsOnDay for the period test and EndMinute, which
 * lets an end of 23:59 run through midnight. PlanWeek checks every minute of each day for each
 * slot and merges neighbouring minutes with equal flags into spans, so each day holds only as many
 * spans as its flags change.
 */
#include "base/schedule_plan.h"

namespace orvane {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// The end is exclusive, so 23:59 is stretched to 1440 to cover the last minute; end 600 stays 600,
// end 1439 becomes 1440.
int EndMinute(const ScheduleItem& item) {
  return item.end == kScheduleLastMinute ? kMinutesPerDay : item.end;
}

bool RunsOnDay(const ScheduleItem& item, const ScheduleDate& date) {
  switch (item.period) {
    case kPeriodDate:
      // Compares year, month and day through ScheduleDate's defaulted comparison.
      return item.date == date;
    case kPeriodDaily:
      return true;
    case kPeriodWeekly:
      return item.weekday == ScheduleWeekday(date);
    default:
      return false;
  }
}

}  // namespace

bool ScheduleItemRunsAt(const ScheduleItem& item, const ScheduleMoment& moment) {
  // Off items never run; the start minute is included and the end minute is not.
  return item.on && RunsOnDay(item, moment.date) && moment.minute >= item.start &&
         moment.minute < EndMinute(item);
}

SchedulePlan PlanAt(const std::vector<ScheduleItem>& items, const ScheduleMoment& moment) {
  SchedulePlan plan;
  for (const ScheduleItem& item : items) {
    if (!ScheduleItemRunsAt(item, moment)) continue;
    (item.motion ? plan.motionSlots : plan.recordSlots) |= item.SlotMask();
    plan.runningKeys.push_back(item.key);
  }
  return plan;
}

WeekPlan PlanWeek(const std::vector<ScheduleItem>& items, const ScheduleDate& first) {
  WeekPlan week;
  week.first = first;
  for (int day = 0; day < kPlanDays; ++day) {
    const ScheduleDate date = AddDays(first, day);
    std::vector<const ScheduleItem*> today;
    for (const ScheduleItem& item : items) {
      // Pointers into items stay valid because items is not changed during the call.
      if (item.on && RunsOnDay(item, date)) today.push_back(&item);
    }
    for (int slot = 0; slot < kPlanSlots; ++slot) {
      const unsigned bit = 1u << slot;
      std::vector<PlanSpan>& spans = week.spans[slot][day];
      for (int minute = 0; minute < kMinutesPerDay; ++minute) {
        PlanSpan here{minute, minute + 1};
        int covering = 0;
        for (const ScheduleItem* item : today) {
          if (minute < item->start || minute >= EndMinute(*item) || !(item->SlotMask() & bit)) {
            continue;
          }
          ++covering;
          (item->motion ? here.motion : here.record) = true;
        }
        // Set when more than one item covers the minute for this slot, whether their actions match
        // or not.
        here.overlap = covering > 1;
        // A minute extends the last span only when all three flags match; one recording item from
        // 480 to 1020 gives spans [0,480), [480,1020) and [1020,1440).
        if (!spans.empty() && spans.back().record == here.record &&
            spans.back().motion == here.motion && spans.back().overlap == here.overlap) {
          spans.back().to = here.to;
        } else {
          spans.push_back(here);
        }
      }
    }
  }
  return week;
}

}  // namespace orvane
