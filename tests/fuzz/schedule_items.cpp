// The schedule items of [SchedulerItems] and the "PH" reply (the keys of the running items) as the
// schedule viewer reads them. Input: the PH reply on the first line, then one "key=value" line
// each. A key built from an item reads back as the same key.

#include "base/schedule_items.h"
#include "fuzz/fuzz_input.h"
#include "scheduler/schedule_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::vector<std::string_view> lines = fuzz::Lines(fuzz::AsText(data, size), 64);
  std::vector<std::pair<std::string, std::string>> items;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t equals = line.find('=');
    const std::string_view key = line.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    items.emplace_back(key, value);
    std::string error;
    if (const auto item = ParseScheduleKey(key, &error)) {
      const std::string built = ScheduleKey(*item);
      const auto again = ParseScheduleKey(built);
      fuzz::Require(again && ScheduleKey(*again) == built);
    }
    if (const auto item = ParseScheduleLine(key, value, &error)) {
      item->SlotMask();
      const auto again = ParseScheduleLine(ScheduleKey(*item), ScheduleValue(*item));
      fuzz::Require(again && ScheduleValue(*again) == ScheduleValue(*item));
    }
  }
  std::vector<std::string> skipped;
  ParseScheduleLines(items, &skipped);

  ScheduleList list([](const std::string&) {});
  list.Fill(items, lines.empty() ? std::string_view() : lines[0]);
  list.ApplyRunning(lines.empty() ? std::string_view() : lines[0]);
  return 0;
}
