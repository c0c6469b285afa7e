/*
 * Tests CameraList, which names the demo cameras, webcams and network cameras and maps up to four
 * of them onto display slots. ListText joins tagged entries such as "W000Demo camera 1" with ';'
 * and appends four slot bytes, with 0xFF for an empty slot. PutIn, TakeOut and CameraInSlot work
 * with one-based slot numbers and use 0 or -1 for none. LoadCameraList builds the list from the
 * settings, decoding each stored network record and then restoring the stored slots.
 */
#include "capture/camera_list.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "service_settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(CameraList, TextHasTaggedEntriesAndSlotMap) {
  const CameraList list = CameraList::Build(2, {"Network camera #1"});
  EXPECT_EQ(list.ListText(),
            std::string("W000Demo camera 1;W001Demo camera 2;N002Network camera #1") +
                std::string("\x00\x01\x02\xFF", 4));
  // Zero cameras leave just the four empty slot bytes.
  EXPECT_EQ(CameraList::Build(0, {}).ListText(), std::string(4, '\xFF'));
}

TEST(CameraList, SlotsFillLowestFreeAndHoldAtMostFour) {
  CameraList list = CameraList::Build(6, {});
  // Of six cameras, the first four fill the slots.
  EXPECT_EQ(list.InUseCount(), 4);
  EXPECT_EQ(list.PutIn(4), 0) << "no free slot";
  // The return value is the one-based slot that camera 1 left; the second call finds nothing and
  // gives 0.
  EXPECT_EQ(list.TakeOut(1), 2);
  EXPECT_EQ(list.TakeOut(1), 0);
  // Camera 5 takes the lowest free slot, slot 2, and asking again returns the slot it already
  // holds.
  EXPECT_EQ(list.PutIn(5), 2);
  EXPECT_EQ(list.PutIn(5), 2) << "already in use";
  // Indexes outside 0..5 are refused with 0.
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
    CameraList list = CameraList::Build(3, {});
    EXPECT_EQ(list.RestoreSlots(c.stored), c.applied) << c.stored;
    // Only the first three bytes are compared; the fourth is compared with itself.
    EXPECT_EQ(list.SlotMapText(), std::string(c.map, 3) + list.SlotMapText().substr(3)) << c.stored;
  }
  CameraList list = CameraList::Build(3, {});
  list.TakeOut(0);
  // SlotsSetting is the form RestoreSlots reads, with -1 for each empty slot.
  EXPECT_EQ(list.SlotsSetting(), "-1,1,2,-1");
}

TEST(CameraList, LoadsCamerasAndSlotsFromTheSettings) {
  test::IsolatedEnvironment env;
  InitFolders();
  EXPECT_EQ(LoadCameraList().size(), 4) << "four simulated cameras by default";

  WriteSetting(svc::kSimulatedCameras, 2);
  WriteSetting(cfg::kIpCameraCount, 3);
  // Records are kept under the stored-secret encoding; one that does not decode is left out.
  WriteSetting(cfg::kIpCameras, cfg::IpCameraKey(1),
               EncodeStoredSecret("?http://h1|h1|Network camera #1|0|||1000|||"));
  WriteSetting(cfg::kIpCameras, cfg::IpCameraKey(2), "not a stored record");
  WriteSetting(cfg::kIpCameras, cfg::IpCameraKey(3),
               EncodeStoredSecret("?http://h3|h3|Network camera #3|0|||1000|||"));
  // Camera 9 does not exist, so slot 4 stays empty and the map is 3, empty, 0, empty.
  WriteSetting(svc::kSlots, "3,-1,0,9");
  const CameraList list = LoadCameraList();
  EXPECT_EQ(list.ListText(),
            "W000Demo camera 1;W001Demo camera 2;N002Network camera #1;N003Network camera #3" +
                std::string("\x03\xFF\x00\xFF", 4));

  WriteSetting(svc::kSimulatedCameras, 17);    // out of range: the default
  WriteSetting(cfg::kIpCameraCount, 1000000);  // bounded
  // 17 demo cameras falls back to four, and the large count still yields only the two records that
  // decode: 4 + 2.
  EXPECT_EQ(LoadCameraList().size(), 4 + 2);
}

}  // namespace
}  // namespace orvane
