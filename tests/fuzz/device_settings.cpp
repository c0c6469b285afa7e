// The capture device texts the panel reads from the service: the settings of a device ("PN"
// reply), its video inputs, and a property value as stored in [Camera|name]. What is built from a
// reading must read back the same.

#include "fuzz/fuzz_input.h"
#include "servicelink/device_settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::string_view text = fuzz::AsText(data, size);
  if (const auto settings = ParseDeviceSettings(text)) {
    const auto again = ParseDeviceSettings(BuildDeviceSettings(*settings));
    fuzz::Require(again && again->camera == settings->camera && again->name == settings->name &&
                  again->properties == settings->properties);
  }
  if (const auto inputs = ParseVideoInputs(text)) {
    const auto again = ParseVideoInputs(BuildVideoInputs(*inputs));
    fuzz::Require(again && again->selected == inputs->selected && again->names == inputs->names);
  }
  if (const auto stored = ParseStoredPropertyValue(text)) {
    const auto again =
        ParseStoredPropertyValue(StoredPropertyValue(stored->value, stored->automatic));
    fuzz::Require(again && again->value == stored->value && again->automatic == stored->automatic);
  }
  return 0;
}
