#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "servicelink/day_record.h"

namespace orvane {

// A day of recorded minute kinds as the service gathers them from its files; the wire form is
// DayRecordBytes.
inline constexpr int kMinutesPerDay = 24 * 60;

using DayMinutes = std::array<uint8_t, kMinutesPerDay>;  // kind per minute of the day

std::string BuildDayRecord(int year, int month, int day, const DayMinutes& kinds);

// The kind shown for a minute written by several files: motion outranks continuous recording, so
// an event stays visible in the day grid.
uint8_t MergeMinuteKinds(uint8_t a, uint8_t b);

}  // namespace orvane
