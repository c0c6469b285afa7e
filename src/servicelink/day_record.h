#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The recorded minutes of one day, the type-9 reply to "L": 389 bytes. Year (uint16 little-
// endian), month, day, one byte not read, then for each hour 16 bytes of 2-bit minute kinds
// (minute m in bits 2 (m mod 4) and 2 (m mod 4) + 1 of byte m div 4, least significant pair
// first; the 16th byte is not read).
inline constexpr size_t kDayRecordSize = 389;

// Minute kinds: 0 nothing recorded; 1 and 2 recorded, each with its own colour; 3 recorded, drawn
// like an empty minute.
struct DayRecord {
  int year = 0;
  int month = 0;
  int day = 0;
  std::array<std::array<uint8_t, 60>, 24> kinds{};
};

// The record of a reply; nullopt unless the reply's length divided by 389 (whole division) is 1
// and the date is a calendar date.
std::optional<DayRecord> ParseDayRecord(std::string_view reply);

// The 389 bytes of a day: the service's side of the reply.
std::string DayRecordBytes(const DayRecord& record);

}  // namespace orvane
