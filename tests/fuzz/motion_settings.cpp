// The motion texts: the "M" command the service reads (thirteen fields joined by the character 1)
// and the area text inside it, as stored and as the panel reads it. Input: the "M" text; it is
// also read as an area text alone. Areas read back the same once built.

#include "fuzz/fuzz_input.h"
#include "servicelink/motion_settings_text.h"

namespace {

void ReadAreas(std::string_view text) {
  using namespace orvane;
  const MotionAreas areas = ParseMotionAreas(text);
  areas.InUse();
  areas.EnabledInPicture();
  const std::string built = BuildMotionAreas(areas);
  fuzz::Require(BuildMotionAreas(ParseMotionAreas(built)) == built);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::string_view text = fuzz::AsText(data, size);
  ReadAreas(text);
  std::string error;
  if (const auto settings = ParseMotionSettings(text, error)) {
    ReadAreas(settings->areaText);
    IsValidAlertAddress(settings->address);
    const std::string built = BuildMotionSettings(*settings);
    fuzz::Require(ParseMotionSettings(built, error).has_value());
    BuildAreaPreview(settings->slot, settings->areaText);
  }
  return 0;
}
