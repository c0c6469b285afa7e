// The day record (reply type 9 to "L") as the panel reads it: parsed, made into the recordings
// page's items and drawn as the day grid's runs. A record that parses must be written back to the
// same bytes, apart from the ones the reader skips.

#include "servicelink/day_record.h"
#include "fuzz/fuzz_input.h"
#include "recordings/day_grid.h"
#include "recordings/recording_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const auto record = ParseDayRecord(fuzz::AsText(data, size));
  if (!record) return 0;
  const auto again = ParseDayRecord(DayRecordBytes(*record));
  fuzz::Require(again && again->year == record->year && again->month == record->month &&
                again->day == record->day && again->kinds == record->kinds);
  for (const RecordingItem& item : BuildItems(*record)) {
    fuzz::Require(item.hour >= 0 && item.hour < 24 && item.startMinute >= 0 &&
                  item.startMinute + item.length <= 60);
    for (int width : {1, 59, 240}) TrackRuns(item.Kinds(), width);
  }
  return 0;
}
