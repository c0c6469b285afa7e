#include "cameras/camera_list_text.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using std::string_literals::operator""s;

struct ParseCase {
  std::string text;
  bool valid;
  std::vector<std::string> names;
  std::string slotMap;
};

TEST(CameraListText, ParsesEntriesAndSlotMap) {
  const ParseCase cases[] = {
      {"0000Cam A;0001Cam B\x01\xff\xff\xff"s, true, {"Cam A", "Cam B"}, "\x01\xff\xff\xff"s},
      // Blanks and control characters around the entries are trimmed; a trailing ";" ends the list.
      {"\r\n 0000Cam A; \t\x00\x01\xff\xff"s, true, {"Cam A"}, "\x00\x01\xff\xff"s},
      {"0000Cam A;\x00\x00\x00\x00"s, true, {"Cam A"}, "\x00\x00\x00\x00"s},
      // A name may itself be empty; zero bytes inside the map are ordinary bytes.
      {"0000;0001X\x00\x01\x02\x03"s, true, {"", "X"}, "\x00\x01\x02\x03"s},
      // Nothing but the slot map, or less than a slot map: an empty but valid list.
      {"\xff\xff\xff\xff"s, true, {}, "\xff\xff\xff\xff"s},
      {"ab"s, true, {}, "ab"s},
      {""s, true, {}, ""s},
      // An entry shorter than 4 characters spoils the whole text.
      {"0000Cam A;abc\xff\xff\xff\xff"s, false, {}, "\xff\xff\xff\xff"s},
      {"0000Cam A;;0001Cam B\xff\xff\xff\xff"s, false, {}, "\xff\xff\xff\xff"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CameraListText parsed;
    EXPECT_EQ(ParseCameraListText(c.text, parsed), c.valid);
    EXPECT_EQ(parsed.names, c.names);
    EXPECT_EQ(parsed.slotMap, c.slotMap);
  }
}

TEST(CameraListText, SlotMapIgnoresInvalidIndexes) {
  EXPECT_EQ(SlotsFromMap("\x01\xff\xff\xff"s, 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(SlotsFromMap("\x00\x02\x05\x01"s, 3), (std::vector<int>{1, 4, 2}));
  EXPECT_EQ(SlotsFromMap("\x02\x02"s, 2), (std::vector<int>{0, 0}));
  // A "PD" reply may be of any length.
  EXPECT_EQ(SlotsFromMap(""s, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(SlotsFromMap("\xff\xff\xff\xff\xff\x00"s, 1), (std::vector<int>{6}));
}

TEST(CameraListText, ItemTextRoundTrip) {
  EXPECT_EQ(CameraItemText(3, "Cam B"), " [3]  Cam B");
  EXPECT_EQ(CameraItemText(0, "Cam A"), " [  ]  Cam A");
  EXPECT_EQ(CameraItemSlot(" [3]  Cam B"), 3);
  EXPECT_EQ(CameraItemSlot(" [  ]  Cam A"), -1);
  EXPECT_EQ(CameraItemSlot(" [x]  Cam [2]"), -1);
  EXPECT_EQ(CameraItemSlot("Cam A"), -1);
  EXPECT_EQ(CameraItemSlot(" [1"), -1);
  EXPECT_EQ(CameraItemName(" [3]  Cam ]B"), "Cam ]B");
  EXPECT_EQ(CameraItemName(" [3]"), "");
  EXPECT_TRUE(CameraItemMarked(" [3]  Cam B"));
  EXPECT_FALSE(CameraItemMarked(" [  ]  Cam B"));
  EXPECT_FALSE(CameraItemMarked("C"));
}

TEST(CameraListText, IpCameraNames) {
  EXPECT_TRUE(IsIpCameraName("Network camera #3"));
  EXPECT_TRUE(IsIpCameraName("Network camera"));
  EXPECT_FALSE(IsIpCameraName("network camera #3"));
  EXPECT_FALSE(IsIpCameraName(" Network camera #3"));
}

}  // namespace
}  // namespace orvane
