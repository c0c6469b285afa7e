/*
 * Converts the 389-byte day record between its wire form and a DayRecord. ParseDayRecord serves
 * the panel and DayRecordBytes the service, and both place minute m of hour h at byte 5 + 16h +
 * m/4, shifted by 2 × (m mod 4).
 */
#include "servicelink/day_record.h"

namespace orvane {

namespace {

constexpr size_t kHoursOffset = 5;
constexpr size_t kHourBytes = 16;

bool IsCalendarDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table allows 29 days for February, so the last test admits day 29 only in a leap year. A
  // year divisible by 100 but not by 400 is not leap.
  return day <= kDays[month - 1] && (month != 2 || day <= 28 || leap);
}

}  // namespace

std::optional<DayRecord> ParseDayRecord(std::string_view reply) {
  // Whole division accepts any length from 389 to 777 bytes; only the first 389 are read.
  if (reply.size() / kDayRecordSize != 1) return std::nullopt;
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(reply[at]); };
  DayRecord record;
  record.year = byte(0) | byte(1) << 8;
  record.month = byte(2);
  record.day = byte(3);
  if (!IsCalendarDate(record.year, record.month, record.day)) return std::nullopt;
  for (int h = 0; h < 24; ++h) {
    for (int m = 0; m < 60; ++m) {
      // Hour 2, minute 13 reads byte 5 + 32 + 3 = 40, bits 2 and 3.
      const uint8_t bits = byte(kHoursOffset + kHourBytes * h + m / 4);
      record.kinds[h][m] = (bits >> (2 * (m % 4))) & 3;
    }
  }
  return record;
}

std::string DayRecordBytes(const DayRecord& record) {
  // The zeroed buffer lets the loop OR each pair into place. Byte 4 and each hour's 16th byte stay
  // zero, and a year above 65535 keeps only its low 16 bits.
  std::string bytes(kDayRecordSize, '\0');
  bytes[0] = static_cast<char>(record.year & 0xFF);
  bytes[1] = static_cast<char>(record.year >> 8 & 0xFF);
  bytes[2] = static_cast<char>(record.month);
  bytes[3] = static_cast<char>(record.day);
  for (int h = 0; h < 24; ++h) {
    for (int m = 0; m < 60; ++m) {
      char& b = bytes[kHoursOffset + kHourBytes * h + m / 4];
      b = static_cast<char>(static_cast<uint8_t>(b) | (record.kinds[h][m] & 3) << (2 * (m % 4)));
    }
  }
  return bytes;
}

}  // namespace orvane
