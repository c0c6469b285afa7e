/*
 * Turns names sent by the service into the texts the panel shows. A network camera name gets the
 * language's wording, with its number put in place of "%1". Known device property and video input
 * names are looked up in a table by case-insensitive comparison. Whenever a lookup finds nothing
 * usable, the service's name is returned unchanged.
 */
#include "cameras/camera_names.h"

#include <string_view>

#include "base/ip_camera_record.h"
#include "base/l10n.h"
#include "platform/no_case.h"

namespace orvane {

namespace {

// Pairs a service name with the key of its language text.
struct KnownName {
  std::string_view name;
  const char* key;
};

// The service's English names and the keys of their texts.
constexpr KnownName kKnownNames[] = {
    {"Brightness", ORVANE_TEXT_KEY("cam_prop_brightness")},
    {"Contrast", ORVANE_TEXT_KEY("cam_prop_contrast")},
    {"Saturation", ORVANE_TEXT_KEY("cam_prop_saturation")},
    {"Mirror", ORVANE_TEXT_KEY("cam_prop_mirror")},
    {"Hue", ORVANE_TEXT_KEY("cam_prop_hue")},
    {"Gamma", ORVANE_TEXT_KEY("cam_prop_gamma")},
    {"Gain", ORVANE_TEXT_KEY("cam_prop_gain")},
    {"Sharpness", ORVANE_TEXT_KEY("cam_prop_sharpness")},
    {"Backlight Compensation", ORVANE_TEXT_KEY("cam_prop_backlight")},
    {"White Balance Temperature", ORVANE_TEXT_KEY("cam_prop_whiteBalance")},
    {"Power Line Frequency", ORVANE_TEXT_KEY("cam_prop_powerLine")},
    {"Exposure Time, Absolute", ORVANE_TEXT_KEY("cam_prop_exposure")},
    {"Focus, Absolute", ORVANE_TEXT_KEY("cam_prop_focus")},
    {"Zoom, Absolute", ORVANE_TEXT_KEY("cam_prop_zoom")},
    {"Main view", ORVANE_TEXT_KEY("cam_input_main")},
    {"Second view", ORVANE_TEXT_KEY("cam_input_second")},
};

}  // namespace

std::string ShownCameraName(const std::string& name) {
  if (!IsNetworkCameraName(name)) return name;
  const size_t hash = name.find('#');
  const std::string number = hash == std::string::npos ? std::string() : name.substr(hash + 1);
  std::string shown = Text("cam_networkCamera");
  const size_t mark = shown.find("%1");
  // When there is no number after "#" or no "%1" in the language text, the raw name is kept.
  // Otherwise "%1" is replaced by the number, for example "3" from "Network camera #3".
  if (number.empty() || mark == std::string::npos) return name;
  return shown.replace(mark, 2, number);
}

std::string ShownPropertyName(const std::string& name) {
  for (const KnownName& known : kKnownNames) {
    if (!EqualNoCase(known.name, name)) continue;
    std::string text = Text(known.key);
    // The first matching entry decides. An empty language text falls back to the service's name.
    return text.empty() ? name : text;
  }
  return name;
}

}  // namespace orvane
