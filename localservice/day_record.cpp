/*
 * Packs a day's minute kinds into the fixed-size day record and merges the kinds of minutes that
 * several files cover.
 */
#include "day_record.h"

#include "recording_names.h"

namespace orvane {

std::string BuildDayRecord(int year, int month, int day, const DayMinutes& kinds) {
  std::string record(kDayRecordSize, '\0');
  record[0] = static_cast<char>(year & 0xFF);
  record[1] = static_cast<char>((year >> 8) & 0xFF);
  record[2] = static_cast<char>(month);
  record[3] = static_cast<char>(day);
  for (int minuteOfDay = 0; minuteOfDay < kMinutesPerDay; ++minuteOfDay) {
    const int hour = minuteOfDay / 60;
    const int minute = minuteOfDay % 60;
    const size_t at = 5 + hour * kHourRecordSize + minute / 4;
    const int shift = 2 * (minute % 4);
    // The record starts zero-filled and kinds are masked to two bits, so OR-ing never touches a
    // neighbour: minute 61 lands in byte 5 + 16 + 0 = 21 at shift 2.
    record[at] =
        static_cast<char>(static_cast<uint8_t>(record[at]) | ((kinds[minuteOfDay] & 0x3) << shift));
  }
  return record;
}

uint8_t MergeMinuteKinds(uint8_t a, uint8_t b) {
  if (a == kKindMotion || b == kKindMotion) return kKindMotion;
  return a != kKindNothing ? a : b;
}

}  // namespace orvane
