#include "cameras/camera_list_logic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace orvane {
namespace {

using std::string_literals::operator""s;
using ::testing::ElementsAre;

// Records what the camera list asks of its surroundings, one line per call.
class SpyHost : public ICameraListHost {
 public:
  std::vector<std::string> calls;
  std::array<bool, 4> views{};
  bool quadButton = false;
  bool snapshotButton = false;
  int motionWindow = -1;
  bool passive = false;
  int ipCount = 0;
  std::map<std::string, bool> motionIgnored;

  void QueueCommand(const std::string& c) override { calls.push_back("queue " + c); }
  void SendPreviewControl(int w, int l) override { calls.push_back(Preview("send", w, l)); }
  void PostPreviewControl(int w, int l) override { calls.push_back(Preview("post", w, l)); }
  void CloseInterfaceGate() override { calls.push_back("gate closed"); }
  void SetViewButton(int view) override { calls.push_back("view " + std::to_string(view)); }
  void SetMainButtons(bool quad, const std::array<bool, 4>& v, bool snapshot) override {
    quadButton = quad;
    views = v;
    snapshotButton = snapshot;
  }
  void ShowInformation(const std::string& caption, const std::string& text) override {
    calls.push_back("info " + caption + " " + text);
  }
  void SetBusyCursor(bool busy) override {
    calls.push_back(busy ? "cursor busy" : "cursor normal");
  }
  void FocusList() override {}
  int MotionWindowIndex() override { return motionWindow; }
  void CloseMotionWindow() override {
    if (motionWindow >= 0) calls.push_back("motion window closed");
    motionWindow = -1;
  }
  void DestroyCameraSettingsWindow() override {}
  bool CameraFramePassive() override { return passive; }
  int ReadIpCameraCount() override { return ipCount; }
  bool MotionIgnored(const std::string& name) override {
    const auto it = motionIgnored.find(name);
    return it == motionIgnored.end() || it->second;
  }

  std::vector<std::string> Take() { return std::exchange(calls, {}); }

 private:
  static std::string Preview(const char* how, int w, int l) {
    return std::string(how) + " preview " + std::to_string(w) + " " + std::to_string(l);
  }
};

// A camera list text of the given names (each behind 4 unused characters) and slot map bytes.
std::string ListText(const std::vector<std::string>& names, const std::string& map) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ";") + ("0000" + name);
  return text + map;
}

std::vector<std::string> Texts(const CameraListLogic& logic) {
  std::vector<std::string> texts;
  for (const auto& item : logic.Items()) texts.push_back(item.text + (item.checked ? " +" : " -"));
  return texts;
}

class CameraListLogicTest : public ::testing::Test {
 protected:
  SpyHost host;
  CameraListLogic logic{host};
};

TEST_F(CameraListLogicTest, OneCheckedCameraBecomesCurrentAndIsShownAlone) {
  logic.RebuildCameraList(ListText({"Cam A", "Cam B"}, "\x01\xff\xff\xff"s));
  EXPECT_THAT(Texts(logic), ElementsAre(" [  ]  Cam A -", " [1]  Cam B +"));
  EXPECT_EQ(logic.Current(), 1);
  EXPECT_FALSE(logic.QuadMode());
  EXPECT_THAT(host.Take(), ElementsAre("gate closed", "send preview 1 1", "view 1"));
  EXPECT_TRUE(logic.QuadAvailable());
  EXPECT_TRUE(host.quadButton);
  EXPECT_THAT(host.views, ElementsAre(true, false, false, false));
  EXPECT_TRUE(logic.SettingsEnabled());
  EXPECT_TRUE(logic.RecordEnabled());
}

TEST_F(CameraListLogicTest, TwoCheckedCamerasStartTheQuadView) {
  logic.RebuildCameraList(ListText({"Cam A", "Cam B", "Cam C"}, "\x02\x00\xff\xff"s));
  EXPECT_THAT(Texts(logic), ElementsAre(" [2]  Cam A +", " [  ]  Cam B -", " [1]  Cam C +"));
  EXPECT_TRUE(logic.QuadMode());
  EXPECT_EQ(logic.Current(), -1);
  EXPECT_THAT(host.Take(), ElementsAre("gate closed", "post preview 1 0", "view 0"));
  EXPECT_THAT(host.views, ElementsAre(true, true, false, false));
  EXPECT_FALSE(logic.SettingsEnabled());
}

TEST_F(CameraListLogicTest, ListsThatCannotOfferTheQuadView) {
  logic.RebuildCameraList(ListText({"Cam A", "Cam B"}, "\x00\x01\xff\xff"s));
  ASSERT_TRUE(host.quadButton);
  struct Case {
    std::string text;
    int items;
    bool snapshot;
  };
  const Case cases[] = {
      {"\xff\xff\xff\xff"s, 0, false},
      {"0000Cam A;abc\x00\xff\xff\xff"s, 0, false},  // invalid entry: stays empty
      {ListText({"Cam A", "Cam B"}, "\xff\xff\xff\xff"s), 2, false},
      {ListText({"Cam A"}, "\x00\xff\xff\xff"s), 1, true},  // the only camera, checked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    logic.RebuildCameraList(c.text);
    EXPECT_EQ(logic.Count(), c.items);
    EXPECT_FALSE(logic.QuadAvailable());
    EXPECT_FALSE(host.quadButton);
    EXPECT_THAT(host.views, ElementsAre(false, false, false, false));
    EXPECT_EQ(host.snapshotButton, c.snapshot);
  }
}

TEST_F(CameraListLogicTest, CheckingACameraAsksForASlotAndWaitsForTheMap) {
  logic.RebuildCameraList(ListText({"Cam A", "Cam B"}, "\x01\xff\xff\xff"s));
  host.Take();
  logic.SetCurrent(0);
  logic.SetChecked(0, true);
  logic.ClickCheck();
  logic.ListClick();  // the click that toggled the box is not a selection
  EXPECT_THAT(host.Take(), ElementsAre("send preview 0 0", "queue PD10", "cursor busy"));
  EXPECT_TRUE(logic.ListBusy());

  logic.ApplySlotMap("\x01\x00\xff\xff"s);
  EXPECT_FALSE(logic.ListBusy());
  EXPECT_THAT(Texts(logic), ElementsAre(" [2]  Cam A +", " [1]  Cam B +"));
  // A single camera was shown: stay on the current one, now in slot 2.
  EXPECT_THAT(host.Take(),
              ElementsAre("gate closed", "send preview 1 2", "view 2", "cursor normal"));

  logic.ListClick();
  EXPECT_THAT(host.Take(), ElementsAre("gate closed", "send preview 1 2", "view 2"));
}

TEST_F(CameraListLogicTest, UncheckingTheLastCameraInQuadModeStopsInsteadOfAskingForQuad) {
  logic.RebuildCameraList(ListText({"Cam A", "Cam B"}, "\x00\x01\xff\xff"s));
  logic.SetChecked(1, false);
  logic.ClickCheck();
  logic.ApplySlotMap("\x00\xff\xff\xff"s);
  host.Take();
  logic.SetChecked(0, false);
  logic.ClickCheck();
  EXPECT_THAT(host.Take(), ElementsAre("send preview 0 0", "queue PD00", "cursor busy"));
  logic.ApplySlotMap("\xff\xff\xff\xff"s);
  EXPECT_THAT(host.Take(), ElementsAre("cursor normal"));
  EXPECT_FALSE(logic.QuadAvailable());
  EXPECT_FALSE(logic.RecordEnabled());
  EXPECT_FALSE(host.snapshotButton);
}

TEST_F(CameraListLogicTest, AFifthCameraIsRefusedWithoutACommand) {
  logic.RebuildCameraList(ListText({"A", "B", "C", "D", "E"}, "\x00\x01\x02\x03"s));
  host.Take();
  host.motionWindow = 2;
  logic.SetCurrent(4);
  logic.SetChecked(4, true);
  logic.ClickCheck();
  EXPECT_FALSE(logic.Items()[4].checked);
  EXPECT_THAT(host.Take(), ElementsAre("motion window closed", "gate closed", "post preview 1 0",
                                       "view 0", "info cam_13 cam_14"));
  EXPECT_FALSE(logic.ListBusy());

  // Not in quad mode: the current camera is shown again instead.
  logic.SelectSlot(2, true);
  host.Take();
  logic.SetChecked(4, true);
  logic.ClickCheck();
  EXPECT_THAT(host.Take(),
              ElementsAre("gate closed", "send preview 1 2", "view 2", "info cam_13 cam_14"));
}

TEST_F(CameraListLogicTest, PreviewClicksSwitchBetweenQuadAndOneCamera) {
  logic.RebuildCameraList(ListText({"A", "B", "C"}, "\x00\x01\x02\xff"s));
  host.Take();
  // Quad view, no camera current: the clicked quadrant's camera.
  logic.SelectSlot(3, false);
  EXPECT_EQ(logic.Current(), 2);
  EXPECT_THAT(host.Take(), ElementsAre("gate closed", "send preview 1 3", "view 3"));
  // One camera shown: any click on the picture returns to quad.
  logic.SelectSlot(1, false);
  EXPECT_EQ(logic.Current(), -1);
  EXPECT_THAT(host.Take(), ElementsAre("gate closed", "post preview 1 0", "view 0"));
  // The main window's slot buttons force the camera; an empty slot does nothing.
  logic.SelectSlot(2, true);
  EXPECT_EQ(logic.Current(), 1);
  host.Take();
  logic.SelectSlot(4, true);
  EXPECT_EQ(logic.Current(), 1);
  EXPECT_TRUE(host.Take().empty());
  logic.SelectSlot(0, true);
  EXPECT_TRUE(logic.QuadMode());
}

TEST_F(CameraListLogicTest, NoQuadActionMeansSlotButtonsDoNothing) {
  logic.RebuildCameraList(ListText({"A"}, "\x00\xff\xff\xff"s));
  host.Take();
  logic.SelectSlot(0, true);
  logic.SelectSlot(1, true);
  EXPECT_TRUE(host.Take().empty());
}

TEST_F(CameraListLogicTest, SelectingAnUnusedCameraStopsThePreview) {
  host.motionWindow = 0;
  logic.RebuildCameraList(ListText({"A", "B"}, "\x00\xff\xff\xff"s));
  host.Take();
  logic.SetCurrent(1);
  logic.ListClick();
  EXPECT_THAT(host.Take(), ElementsAre("motion window closed", "send preview 0 0", "view -1"));
  EXPECT_FALSE(logic.SettingsEnabled());
  EXPECT_FALSE(logic.MotionSettingsEnabled());
  EXPECT_TRUE(logic.RecordEnabled());  // a camera is still checked
}

TEST_F(CameraListLogicTest, IpCameraButtons) {
  std::vector<std::string> names;
  for (int i = 0; i < 19; ++i) names.push_back("Cam " + std::to_string(i));
  names.push_back("Network camera #1");
  logic.RebuildCameraList(ListText(names, "\x00\xff\xff\xff"s));
  EXPECT_FALSE(logic.AddEnabled());
  EXPECT_FALSE(logic.DeleteEnabled());  // the webcam in slot 1 is current

  logic.SetCurrent(19);
  logic.ListClick();
  EXPECT_TRUE(logic.DeleteEnabled());
  EXPECT_TRUE(logic.SettingsEnabled());  // an unchecked network camera can still be configured
  EXPECT_FALSE(logic.MotionSettingsEnabled());

  names.pop_back();
  logic.RebuildCameraList(ListText(names, "\x00\xff\xff\xff"s));
  EXPECT_TRUE(logic.AddEnabled());
}

TEST_F(CameraListLogicTest, MotionOnSlotsFollowTheSettings) {
  host.motionIgnored = {{"A", false}, {"B", true}, {"D", false}};
  logic.RebuildCameraList(ListText({"A", "B", "C", "D"}, "\x01\x00\x02\xff"s));
  // Slot 1 holds B (ignored), slot 2 A (on), slot 3 C (no key: ignored); D is in no slot.
  EXPECT_THAT(logic.MotionOnSlots(), ElementsAre(false, true, false, false));
  logic.SetMotionSlot(3, true);
  logic.SetMotionSlot(5, true);
  EXPECT_THAT(logic.MotionOnSlots(), ElementsAre(false, true, true, false));
}

TEST_F(CameraListLogicTest, RecordActionTogglesAndFollowsTheService) {
  logic.RecordClick();  // greyed while no camera is checked
  EXPECT_TRUE(host.Take().empty());
  logic.RebuildCameraList(ListText({"A"}, "\x00\xff\xff\xff"s));
  host.Take();
  logic.RecordClick();
  EXPECT_TRUE(logic.Recording());
  EXPECT_EQ(logic.Pictures().record, 3);
  logic.RecordClick();
  EXPECT_THAT(host.Take(), ElementsAre("gate closed", "queue PV10", "gate closed", "queue PV00"));
  logic.UpdateRecordingState(true);
  EXPECT_EQ(logic.Pictures().record, 3);
  logic.DisableControls();
  EXPECT_EQ(logic.Pictures().record, 7);
  EXPECT_EQ(logic.Count(), 0);
}

TEST_F(CameraListLogicTest, PageShown) {
  logic.RebuildCameraList(ListText({"A", "B"}, "\x00\x01\xff\xff"s));
  host.Take();
  logic.PageShown();
  EXPECT_THAT(host.Take(), ElementsAre("gate closed", "post preview 1 0", "view 0"));
  logic.SelectSlot(2, true);
  host.Take();
  logic.PageShown();
  EXPECT_THAT(host.Take(), ElementsAre("gate closed", "send preview 1 2", "view 2"));
  host.passive = true;
  logic.PageShown();
  EXPECT_THAT(host.Take(), ElementsAre("send preview 0 0"));
}

TEST_F(CameraListLogicTest, EnableControlsAsksForTheList) {
  logic.RebuildCameraList(ListText({"A", "B"}, "\xff\xff\xff\xff"s));
  host.Take();
  logic.EnableControls();
  EXPECT_THAT(host.Take(), ElementsAre("queue R"));
  EXPECT_EQ(logic.Current(), 0);
  EXPECT_FALSE(logic.SettingsEnabled());
}

// A network camera the user has just added comes unticked in the service's list: it is put in
// use when a slot is free, and with four in use the user is told to untick one. Lists from before
// the service took the record change nothing, and only the first list that holds it counts.
TEST_F(CameraListLogicTest, AnAddedNetworkCameraIsTickedWhenASlotIsFreeElseTheUserIsTold) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string map;
    std::vector<std::string> expected;  // calls after the list that holds the new camera
  };
  const std::string added = "Network camera #1";
  const std::vector<Case> cases = {
      {"a free slot",
       {"Cam A", "Cam B", added},
       "\x01\xFF\xFF\xFF"s,
       {"queue PD12", "cursor busy"}},
      {"four in use",
       {"A", "B", "C", "D", added},
       "\x00\x01\x02\x03"s,
       {"info cam_13 cam_addedUnticked"}},
      {"already in use", {"A", added}, "\x00\x01\xFF\xFF"s, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraListLogic list{host};
    list.ExpectAddedCamera(added);
    std::vector<std::string> before(c.names.begin(), c.names.end() - 1);
    list.RebuildCameraList(ListText(before, c.map));  // the list from before the restart
    host.Take();
    list.RebuildCameraList(ListText(c.names, c.map));
    // What concerns the new camera: commands, the busy list and messages (the rebuild itself
    // only starts a preview).
    const auto concerning = [&] {
      std::vector<std::string> calls;
      for (const std::string& call : host.Take()) {
        if (call.rfind("queue", 0) == 0 || call.rfind("cursor", 0) == 0 ||
            call.rfind("info", 0) == 0)
          calls.push_back(call);
      }
      return calls;
    };
    EXPECT_EQ(concerning(), c.expected);
    EXPECT_EQ(list.ListBusy(), !c.expected.empty() && c.expected.back() == "cursor busy");
    list.RebuildCameraList(ListText(c.names, c.map));  // a later list asks nothing more
    EXPECT_TRUE(concerning().empty());
  }
}

}  // namespace
}  // namespace orvane
