// Names and references of recordings: the file names found in the video storage folder, the
// recording keys and days the panel sends, second stamps, and the export command, as the service
// reads them. A name that parses must be written back the same.

#include "recording/recording_names.h"
#include "export/export_command.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::string_view text = fuzz::AsText(data, size);
  if (const auto name = ParseRecordingFileName(text)) {
    // Writers never number a file 1; a name that does is read as the unnumbered one.
    fuzz::Require(FormatRecordingFileName(name->start, name->kind, name->sequence) == text ||
                  (name->sequence == 1 && text.ends_with("_1.mkv")));
  }
  // Each stamp as a moment and back, with the offsets the store adds (an hour, a day).
  auto moment = [](const LocalStamp& stamp) {
    const auto when = FromLocalStamp(stamp);
    ToLocalStamp(when + std::chrono::hours(24));
  };
  if (const auto name = ParseRecordingFileName(text)) moment(name->start);
  if (const auto key = ParseRecordingKey(text)) {
    moment({key->year, key->month, key->day, key->hour, key->minute, 0, 0});
  }
  if (const auto day = ParseListDay(text)) moment({day->year, day->month, day->day, 0, 0, 0, 0});
  if (const auto stamp = ParseSecondStamp(text)) moment(*stamp);
  ExportRequest request;
  std::string error;
  ParseExportCommand(text, request, error);
  return 0;
}
