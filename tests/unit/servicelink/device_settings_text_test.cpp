/*
 * Checks the device-settings text: a camera index, '|', the camera name and a NUL, then
 * ';'-separated entries of seven '|'-separated fields, each ending in '|'. ParseDeviceSettings
 * refuses a bad header but skips only bad entries. BuildDeviceSettings writes a text that parses
 * back to the same settings. The video-input list and one property's stored value are checked the
 * same way.
 */
#include "servicelink/device_settings_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

using namespace std::string_literals;

TEST(DeviceSettingsTextTest, ReadsEntriesAndSkipsOnlyMalformedOnes) {
  // Entry fields run id, name, min, max, a flag true for '1', value and the auto flag, so
  // Brightness reads as id 10, range 0 to 255, flag true, value 128 and auto off.
  const std::string text =
      "2|Desk cam\0"
      "10|Brightness|0|255|1|128|0|;"
      "11|Mirror|0|1|0|1|0|;"
      "12|Broken|zero|255|1|5|0|;"  // min not a number: skipped
      "13|Gain|-5|5|1|-2|1"         // last '|' missing: the auto flag reads as off
      ""s;
  const auto settings = ParseDeviceSettings(text);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->camera, 2);
  EXPECT_EQ(settings->name, "Desk cam");
  ASSERT_EQ(settings->properties.size(), 3u);
  EXPECT_EQ(settings->properties[0], (DeviceProperty{10, "Brightness", 0, 255, true, 128, false}));
  EXPECT_EQ(settings->properties[1], (DeviceProperty{11, "Mirror", 0, 1, false, 1, false}));
  EXPECT_EQ(settings->properties[2], (DeviceProperty{13, "Gain", -5, 5, true, -2, false}));

  // Built again, it reads back the same.
  const auto again = ParseDeviceSettings(BuildDeviceSettings(*settings));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->properties, settings->properties);
  EXPECT_EQ(again->name, settings->name);
}

TEST(DeviceSettingsTextTest, RefusesTextsWithoutCameraIndexOrName) {
  // Each is refused: no index, an index that is no number, no NUL after the name, an empty name, a
  // blank after the index, and an eleven-digit index.
  const std::string bad[] = {""s,     "|Cam\0"s,   "x|Cam\0"s,          "1|Cam without nul"s,
                             "1|\0"s, "1 |Cam\0"s, "99999999999|Cam\0"s};
  for (const std::string& text : bad) EXPECT_FALSE(ParseDeviceSettings(text)) << text;
  // A header with no entries is valid and gives an empty property list.
  const auto empty = ParseDeviceSettings("0|Cam\0"s);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->properties.empty());
}

TEST(DeviceSettingsTextTest, VideoInputsAndStoredValues) {
  // The number before '|' is the selected input; the empty name between ';;' is dropped.
  const auto inputs = ParseVideoInputs("1|Main view;;Second view");
  ASSERT_TRUE(inputs);
  EXPECT_EQ(inputs->selected, 1);
  EXPECT_EQ(inputs->names, (std::vector<std::string>{"Main view", "Second view"}));
  EXPECT_EQ(BuildVideoInputs({1, {"A", "B"}}), "1|A;B");
  EXPECT_FALSE(ParseVideoInputs("one|A"));
  EXPECT_FALSE(ParseVideoInputs("A;B"));

  // The auto flag comes first as 0 or 1, then the value with its sign.
  EXPECT_EQ(StoredPropertyValue(128, false), "0128");
  EXPECT_EQ(StoredPropertyValue(-5, true), "1-5");
  const struct {
    const char* text;
    bool valid;
    int value;
    bool automatic;
  } stored[] = {{"0128", true, 128, false}, {"1-5", true, -5, true},  {"2", false, 0, false},
                {"", false, 0, false},      {"0x1", false, 0, false}, {"1 5", false, 0, false}};
  // A first digit other than 0 or 1, an empty text, a hex number and an inner blank are all
  // refused.
  for (const auto& c : stored) {
    const auto parsed = ParseStoredPropertyValue(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->value, c.value) << c.text;
      EXPECT_EQ(parsed->automatic, c.automatic) << c.text;
    }
  }
}

}  // namespace
}  // namespace orvane
