/*
 * Checks the motion texts: the area list, the settings command with its fields separated by the
 * 0x01 byte, and the alert address check. ParseMotionAreas and BuildMotionAreas are tested as a
 * pair, each text parsed and written back, so the cases show how malformed input is normalised.
 * Settings are built from MotionCommandSettings and parsed back with an error string that names
 * the part that failed.
 */
#include "servicelink/motion_settings_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

// An in-use flag and an area count, then for each of three areas an enabled flag and four
// coordinates.
constexpr const char* kDefaultAreas = "0|3|0|16|16|177|145|0|128|48|289|177|0|80|80|241|225";

// Joins the fields with the 0x01 byte, with none before the first field or after the last.
std::string Fields(std::initializer_list<std::string> fields) {
  std::string text;
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) text += '\x01';
    first = false;
    text += f;
  }
  return text;
}

TEST(MotionAreasTest, ReadsAndWritesAreaTexts) {
  // An empty text gives the default areas. The count is capped at three and missing coordinates
  // become 0, as with 300. A negative count, or text that is no number, gives no areas, written
  // '0|0'. The leading in-use field is rewritten from the areas: 1 when any area is enabled.
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"", kDefaultAreas},
      {kDefaultAreas, kDefaultAreas},
      // The in-use field follows the areas, a flag is on only for 1, a field that is no number
      // reads as 0.
      {"0|3|1|1|2|3|4|2|5|6|7|8|x|9|10|11|12", "1|3|1|1|2|3|4|0|5|6|7|8|0|9|10|11|12"},
      {"1|1|1|10|20|30|40", "1|1|1|10|20|30|40"},
      {"1|0", "0|0"},
      // More than three areas: the first three are kept.
      {"1|5|1|1|1|9|9|1|2|2|9|9|1|3|3|9|9|1|4|4|9|9|1|5|5|9|9",
       "1|3|1|1|1|9|9|1|2|2|9|9|1|3|3|9|9"},
      {"1|300|1|1|1", "1|3|1|1|1|0|0|0|0|0|0|0|0|0|0|0|0"},
      {"1|-2|1|1|1|9|9", "0|0"},
      {"garbage", "0|0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildMotionAreas(ParseMotionAreas(c.text)), c.written) << c.text;
}

TEST(MotionAreasTest, DetectionUsesEnabledAreasClippedToThePicture) {
  // Coordinates are clamped to 0..320 across and 0..240 down, so -320,-10 becomes 0,0 and 639,479
  // becomes 320,240. An area whose right edge lies left of its left edge is dropped.
  const MotionAreas areas = ParseMotionAreas(
      "1|3|1|-320|-10|100|50|1|300|200|639|479|1|50|50|40|60");  // the third is inverted
  const auto inPicture = areas.EnabledInPicture();
  ASSERT_EQ(inPicture.size(), 2u);
  EXPECT_EQ(inPicture[0], (MotionArea{true, 0, 0, 100, 50}));
  EXPECT_EQ(inPicture[1], (MotionArea{true, 300, 200, 320, 240}));
  EXPECT_TRUE(ParseMotionAreas("").EnabledInPicture().empty());
}

TEST(MotionSettingsTest, BuildsTheCommandText) {
  MotionCommandSettings s;
  s.slot = 2;
  s.detectionOff = false;
  s.threshold = 35;
  s.startRecording = true;
  s.stopAfterSeconds = 120;
  s.address = "someone@example.com";  // e-mail off: not sent
  s.areaText = kDefaultAreas;
  // Thirteen fields: slot, detection off, threshold, start recording, stop seconds, send e-mail,
  // alert interval minutes, picture code, digest, format code, address, areas and a last 0. With
  // e-mail off, the address field stays empty.
  EXPECT_EQ(BuildMotionSettings(s),
            Fields({"2", "0", "35", "1", "120", "0", "15", "", "0", "", "", kDefaultAreas, "0"}));
  s.sendEmail = true;
  s.digest = false;
  s.pictureCode = "n";
  s.formatCode = "h";
  EXPECT_EQ(BuildMotionSettings(s), Fields({"2", "0", "35", "1", "120", "1", "15", "n", "0", "h",
                                            "someone@example.com", kDefaultAreas, "0"}));
  // The area preview sends the slot, zeros and empty texts, the area text, and a last field of 1
  // where the settings command has 0.
  EXPECT_EQ(BuildAreaPreview(3, "1|1|1|0|0|10|10"),
            Fields({"3", "0", "0", "0", "0", "0", "0", "", "0", "", "", "1|1|1|0|0|10|10", "1"}));
}

TEST(MotionSettingsTest, ParsesWhatItBuildsAndRefusesBadTexts) {
  std::string error;
  const auto parsed = ParseMotionSettings(Fields({"4", "0", "150", "1", "-1", "1", "30", "-", "1",
                                                  "h", "a.b@c.de", "1|1|1|0|0|9|9", "0"}),
                                          error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->slot, 4);
  EXPECT_FALSE(parsed->detectionOff);
  // A threshold of 150 is capped at 100, and a stop time of -1 reads back as 60 seconds.
  EXPECT_EQ(parsed->threshold, 100);
  EXPECT_EQ(parsed->stopAfterSeconds, 60);
  EXPECT_EQ(parsed->alertIntervalMinutes, 30);
  EXPECT_EQ(parsed->pictureCode, "-");
  EXPECT_TRUE(parsed->digest);
  EXPECT_EQ(parsed->formatCode, "h");
  EXPECT_EQ(parsed->areaText, "1|1|1|0|0|9|9");

  const struct {
    std::string text;
    const char* why;
  } bad[] = {
      {"", "fields"},
      {Fields({"1", "0", "20"}), "fields"},
      {Fields({"1", "0", "20", "0", "60", "0", "15", "", "0", "", "", "", "0", "extra"}), "fields"},
      {Fields({"5", "0", "20", "0", "60", "0", "15", "", "0", "", "", "", "0"}), "slot"},
      {Fields({"1", "0", "twenty", "0", "60", "0", "15", "", "0", "", "", "", "0"}), "number"},
      {Fields(
           {"1", "0", "20", "0", "60", "1", "15", "s", "0", "t", "a@b.c\r\nBcc: x@y.z", "", "0"}),
       "address"},
      {Fields({"1", "0", "20", "0", "60", "1", "15", "s", "0", "t", "", "", "0"}), "address"},
  };
  // Each refusal leaves a key word in the error. The cases are a count other than thirteen fields,
  // slot 5, a non-number, and, with e-mail on, an address holding a line break or an empty
  // address.
  for (const auto& c : bad) {
    error.clear();
    EXPECT_FALSE(ParseMotionSettings(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST(MotionSettingsTest, AlertAddresses) {
  const struct {
    const char* address;
    bool valid;
  } cases[] = {{"ann@example.com", true},    {"ANN.B~x_y-z@ex.com", true},
               {"ann example@x.com", false}, {"annexample.com", false},
               {"ann@example", false},       {"a@b.c\nBcc:d@e.f", false},
               {"ann@exämple.com", false}};
  // Letters, digits and '.', '~', '_' and '-' pass. A blank, a missing '@', a domain without a
  // dot, a line break and a non-ASCII letter fail.
  for (const auto& c : cases) EXPECT_EQ(IsValidAlertAddress(c.address), c.valid) << c.address;
}

}  // namespace
}  // namespace orvane
