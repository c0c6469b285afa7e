/*
 * Turns a day record of per-minute recording kinds into the day list's items. Each run of non-zero
 * minutes within an hour becomes an item. Each hour with any run then gets one hour item, whose
 * text joins the kind digits of that hour's runs.
 */
#include "recordings/recording_items.h"

#include <cstdio>

namespace orvane {

namespace {

// The key is the zero-padded year (4 digits), month, day and hour.
std::string HourKey(const DayRecord& record, int hour) {
  char key[48];  // room for any int in each field, though a valid record needs 10 characters
  std::snprintf(key, sizeof key, "%04d%02d%02d%02d", record.year, record.month, record.day, hour);
  return key;
}

// Gives two digits only for 0 to 99; it is called with minutes 0 to 59.
std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::string_view RecordingItem::Kinds() const {
  const size_t colon = text.find(':');
  // The kind digits after the first colon, or empty when the text has no colon.
  return colon == std::string::npos ? std::string_view() : std::string_view(text).substr(colon + 1);
}

std::vector<RecordingItem> BuildItems(const DayRecord& record) {
  std::vector<RecordingItem> items;
  for (int h = 0; h < 24; ++h) {
    const auto& kinds = record.kinds[h];
    const std::string hourKey = HourKey(record, h);
    std::string hourKinds;
    for (int m = 0; m < 60;) {
      if (kinds[m] == 0) {
        ++m;
        continue;
      }
      RecordingItem run;
      run.key = hourKey + TwoDigits(m);
      run.text = run.key + ":";
      run.hour = h;
      run.startMinute = m;
      // For example, minutes 5, 6 and 7 with kinds 1, 1 and 2 give key hourKey + "05", text key +
      // ":112" and length 3. Each kind becomes '0' + kind, which is a single digit only for kinds
      // 1 to 9.
      for (; m < 60 && kinds[m] != 0; ++m) run.text += static_cast<char>('0' + kinds[m]);
      run.length = m - run.startMinute;
      hourKinds += run.Kinds();
      items.push_back(std::move(run));
    }
    if (hourKinds.empty()) continue;
    RecordingItem hour;
    hour.key = hourKey;
    // The gaps between runs are left out, so the hour text has one digit per recorded minute, not
    // 60.
    hour.text = hourKey + ":" + hourKinds;
    hour.hour = h;
    hour.length = 60;
    hour.hourItem = true;
    items.push_back(std::move(hour));
  }
  return items;
}

}  // namespace orvane
