/*
 * Packs a day's per-minute kinds into the wire record by hour and minute, and picks the kind shown
 * where files overlap.
 */
#include "recording/day_minutes.h"

#include "recording/recording_names.h"

namespace orvane {

std::string BuildDayRecord(int year, int month, int day, const DayMinutes& kinds) {
  DayRecord record{.year = year, .month = month, .day = day};
  for (int minuteOfDay = 0; minuteOfDay < kMinutesPerDay; ++minuteOfDay) {
    record.kinds[minuteOfDay / 60][minuteOfDay % 60] = kinds[minuteOfDay];
  }
  return DayRecordBytes(record);
}

uint8_t MergeMinuteKinds(uint8_t a, uint8_t b) {
  if (a == kKindMotion || b == kKindMotion) return kKindMotion;
  // When neither is motion, the first that is not nothing wins, so two different non-motion kinds
  // keep a.
  return a != kKindNothing ? a : b;
}

}  // namespace orvane
