#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "servicelink/day_record.h"

namespace orvane {

// One entry of the day's list: a run of consecutive recorded minutes, or a whole hour.
struct RecordingItem {
  std::string key;   // YYYYMMDDhh, + mm of the first minute for a run; the reference "V" plays
  std::string text;  // key + ":" + one kind digit per recorded minute
  int hour = 0;
  int startMinute = 0;  // 0 for an hour item
  int length = 0;       // number of minutes of a run; 60 for an hour item
  bool hourItem = false;

  std::string_view Kinds() const;
  // Whether the minute of this item's hour lies in the item's range.
  bool Covers(int minute) const { return minute >= startMinute && minute < startMinute + length; }
};

// For each hour in ascending order: one item per maximal run of recorded minutes (minute order),
// then, when the hour has any recorded minute, the hour item.
std::vector<RecordingItem> BuildItems(const DayRecord& record);

}  // namespace orvane
