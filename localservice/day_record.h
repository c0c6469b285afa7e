#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

// The recordings list of one day: year (uint16 little-endian), month, day, one unused byte, then
// for each hour 0..23 sixteen bytes holding its 60 minute kinds, two bits each, least significant
// pair first (minute m in byte m / 4, bits 2 (m % 4) and 2 (m % 4) + 1); the sixteenth byte is
// unused.
inline constexpr size_t kDayRecordSize = 389;
inline constexpr size_t kHourRecordSize = 16;
inline constexpr int kMinutesPerDay = 24 * 60;

using DayMinutes = std::array<uint8_t, kMinutesPerDay>;  // kind per minute of the day

std::string BuildDayRecord(int year, int month, int day, const DayMinutes& kinds);

// The kind shown for a minute written by several files: motion outranks continuous recording, so
// an event stays visible in the day grid.
uint8_t MergeMinuteKinds(uint8_t a, uint8_t b);

}  // namespace orvane
