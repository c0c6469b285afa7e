#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/schedule_items.h"

namespace orvane {

// What the switched-on schedule items ask for at one local minute, and over the coming days. The
// service runs exactly this; the panel draws the same plan.
//
// An item runs from its start minute up to, not including, its end minute; an end of 23:59 runs to
// midnight, so "00002359" is the whole day. Items combine: a slot records while any running item
// records it and is watched while any running item watches it.

struct ScheduleMoment {
  ScheduleDate date;
  int minute = 0;  // minutes after midnight, 0..1439
};

struct SchedulePlan {
  unsigned recordSlots = 0;  // bit s - 1 for slot s
  unsigned motionSlots = 0;
  std::vector<std::string> runningKeys;  // in item order

  bool operator==(const SchedulePlan&) const = default;
};

bool ScheduleItemRunsAt(const ScheduleItem& item, const ScheduleMoment& moment);
// Items that are off are left out.
SchedulePlan PlanAt(const std::vector<ScheduleItem>& items, const ScheduleMoment& moment);

// One stretch of a day of one slot with the same plan.
struct PlanSpan {
  int from = 0;  // minute, inclusive
  int to = 0;    // minute, exclusive
  bool record = false;
  bool motion = false;
  bool overlap = false;  // more than one running item covers the slot here

  bool operator==(const PlanSpan&) const = default;
};

inline constexpr int kPlanDays = 7;
inline constexpr int kPlanSlots = 4;

struct WeekPlan {
  ScheduleDate first;
  // [slot - 1][day]: the spans of that day, covering 0..1440 without gaps.
  std::array<std::array<std::vector<PlanSpan>, kPlanDays>, kPlanSlots> spans;
};

WeekPlan PlanWeek(const std::vector<ScheduleItem>& items, const ScheduleDate& first);

}  // namespace orvane
