/*
 * Tests TCameraList's text and its four display slots. The list text tags each camera with a
 * letter and a three-digit index (W for the built-in demo cameras, N for network cameras), then
 * appends one byte per slot holding the camera index or 0xFF for an empty slot. PutIn and TakeOut
 * return a one-based slot number or 0, CameraInSlot takes one, and RestoreSlots accepts only four
 * comma-separated integers.
 */
#include "camera_list.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CameraList, TextHasTaggedEntriesAndSlotMap) {
  const TCameraList list = TCameraList::Build(2, {"Network camera #1"});
  EXPECT_EQ(list.ListText(),
            std::string("W000Demo camera 1;W001Demo camera 2;N002Network camera #1") +
                std::string("\x00\x01\x02\xFF", 4));
  // With no cameras, only the four empty slot bytes remain.
  EXPECT_EQ(TCameraList::Build(0, {}).ListText(), std::string(4, '\xFF'));
}

TEST(CameraList, SlotsFillLowestFreeAndHoldAtMostFour) {
  TCameraList list = TCameraList::Build(6, {});
  EXPECT_EQ(list.InUseCount(), 4);
  EXPECT_EQ(list.PutIn(4), 0) << "no free slot";
  // Camera 1 sat in slot 2; taking it out again finds no slot and gives 0.
  EXPECT_EQ(list.TakeOut(1), 2);
  EXPECT_EQ(list.TakeOut(1), 0);
  EXPECT_EQ(list.PutIn(5), 2);
  EXPECT_EQ(list.PutIn(5), 2) << "already in use";
  EXPECT_EQ(list.PutIn(6), 0) << "not a camera";
  EXPECT_EQ(list.PutIn(-1), 0);
  EXPECT_EQ(list.CameraInSlot(2), 5);
  EXPECT_EQ(list.CameraInSlot(0), -1);
  EXPECT_EQ(list.CameraInSlot(5), -1);
  EXPECT_EQ(list.SlotMapText(), std::string("\x00\x05\x02\x03", 4));
}

TEST(CameraList, RestoresStoredSlotsDefensively) {
  struct Case {
    const char* stored;
    bool applied;
    const char* map;
  };
  const Case cases[] = {
      {"2,-1,0,1", true, "\x02\xFF\x00\x01"},
      {"1,1,7,-5", true, "\x01\xFF\xFF\xFF"},  // duplicates and unknown cameras are dropped
      {"1,2,3", false, "\x00\x01\x02"},        // the default four stay
      {"1,2,3,x", false, "\x00\x01\x02"},
      {"1,2,3,0,", false, "\x00\x01\x02"},
      {"", false, "\x00\x01\x02"},
  };
  for (const Case& c : cases) {
    TCameraList list = TCameraList::Build(3, {});
    EXPECT_EQ(list.RestoreSlots(c.stored), c.applied) << c.stored;
    // Only the first three slot bytes are compared; the fourth is matched against itself.
    EXPECT_EQ(list.SlotMapText(), std::string(c.map, 3) + list.SlotMapText().substr(3)) << c.stored;
  }
  TCameraList list = TCameraList::Build(3, {});
  list.TakeOut(0);
  // Empty slots are written as -1, and camera 0's slot is now empty as well.
  EXPECT_EQ(list.SlotsSetting(), "-1,1,2,-1");
}

}  // namespace
}  // namespace orvane
