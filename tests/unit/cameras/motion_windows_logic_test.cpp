// The logic of the camera settings window, the motion detector settings window and the area editor.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/settings.h"
#include "cameras/area_editor_logic.h"
#include "cameras/camera_settings_logic.h"
#include "cameras/motion_settings_logic.h"
#include "servicelink/motion_settings_text.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// Records every command and every settings write the logic makes, so tests can compare them in
// order.
class SpySettingsHost : public ICameraSettingsHost {
 public:
  void QueueCommand(const std::string& command) override { commands.push_back(command); }
  std::string WriteSetting(const std::string& section, const std::string& key,
                           const std::string& value) override {
    // failAfter = -1 never fails. With failAfter = n, each write after the first n stored ones
    // returns "disk full"; with 0, every write fails.
    if (failAfter >= 0 && static_cast<int>(written.size()) >= failAfter) return "disk full";
    // Keyed as "section/key", e.g. "Camera|Desk cam/10".
    written[section + "/" + key] = value;
    return {};
  }
  std::vector<std::string> commands;
  std::map<std::string, std::string> written;
  int failAfter = -1;
};

// The "s" suffix makes a std::string, so the embedded '\0' between the header "3|Desk cam" and the
// ';'-separated rows is kept; a plain char literal would end there. The sixth field of a row is
// its current value, as the reload below shows when 140 replaces 128.
const std::string kSettings =
    "3|Desk cam\0"
    "10|Brightness|0|255|1|128|0|;"
    "11|Mirror|0|1|0|1|0|"s;

TEST(CameraSettingsLogicTest, ChangesGoOutAtOnceAndCloseRestoresWhatWasNotSaved) {
  SpySettingsHost host;
  CameraSettingsLogic logic(host);
  std::vector<size_t> added;
  // Load reports the indexes of the rows it created; both rows are new on the first reply.
  ASSERT_TRUE(logic.Load(kSettings, 2, &added));
  EXPECT_EQ(added.size(), 2u);
  // The number passed to Load shows in brackets ahead of the camera name from the header.
  EXPECT_EQ(logic.Caption(), "[2]  Desk cam");
  EXPECT_FALSE(logic.Rows()[0].IsSwitch());
  EXPECT_TRUE(logic.Rows()[1].IsSwitch());
  // The text before '|' is the current input and the ';'-separated names follow, so input 1 is
  // current.
  ASSERT_TRUE(logic.LoadInputs("1|Main;Second"));
  EXPECT_EQ(logic.Input(), 1);

  // Each change is sent at once: row 0 goes out as "PNs3|10|130|0" and the input as "PBs3|0".
  logic.ChangeRow(0, 130, false);
  logic.ChooseInput(0);
  EXPECT_TRUE(logic.Modified());
  // A later reply for the same camera updates the rows without adding any or changing what was
  // saved.
  added.clear();
  ASSERT_TRUE(
      logic.Load("3|Desk cam\0"s
                 "10|Brightness|0|255|1|140|0|",
                 2, &added));
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(logic.Rows()[0].property.value, 140);
  EXPECT_EQ(logic.Rows()[0].savedValue, 128);
  // Close sends back only what changed and was not saved: the saved 128 for row 10 and input 1.
  // Row 11 was never changed, so no command is sent for it.
  logic.Close();
  EXPECT_EQ(host.commands,
            (std::vector<std::string>{"PNs3|10|130|0", "PBs3|0", "PNs3|10|128|0", "PBs3|1"}));
  EXPECT_TRUE(host.written.empty());
}

TEST(CameraSettingsLogicTest, SaveStoresEveryRowAndAChangedInput) {
  SpySettingsHost host;
  CameraSettingsLogic logic(host);
  ASSERT_TRUE(logic.Load(kSettings, 1));
  logic.LoadInputs("0|Main;Second");
  // Save writes each row as its automatic flag followed by its value, so ChangeRow(0, -5, true) is
  // stored as "1-5" and the untouched Mirror row as "01".
  logic.ChangeRow(0, -5, true);
  logic.ChooseInput(1);
  logic.RestoreDefaults();
  EXPECT_EQ(logic.Save(), "");
  EXPECT_EQ(host.written, (std::map<std::string, std::string>{{"Camera|Desk cam/10", "1-5"},
                                                              {"Camera|Desk cam/11", "01"},
                                                              {"Crossbar|Desk cam/Input", "1"}}));
  host.commands.clear();
  logic.Close();
  EXPECT_TRUE(host.commands.empty()) << "nothing to restore after Save";

  // A failing write skips the remaining rows but still stores the input; closing then restores
  // the rows that were not stored.
  SpySettingsHost failing;
  // With failAfter 0 the first write already fails.
  failing.failAfter = 0;
  CameraSettingsLogic other(failing);
  other.Load(kSettings, 1);
  other.ChangeRow(1, 0, false);
  EXPECT_EQ(other.Save(), "disk full");
  other.Close();
  // The last restore carries row 11's value of 1 from kSettings, since the change to 0 was never
  // stored.
  EXPECT_EQ(failing.commands.back(), "PNs3|11|1|0");
}

TEST(CameraSettingsLogicTest, BadTextsLeaveTheWindowAsItIs) {
  SpySettingsHost host;
  CameraSettingsLogic logic(host);
  // Refused in turn: a non-numeric number, an empty name, and a text with no '\0' after the
  // header.
  EXPECT_FALSE(logic.Load("x|Desk cam\0"s, 1));
  EXPECT_FALSE(logic.Load("3|\0"s, 1));
  EXPECT_FALSE(logic.Load("3|no nul", 1));
  EXPECT_TRUE(logic.Rows().empty());
  // Refused in turn: a non-numeric current input and an empty list of names.
  EXPECT_FALSE(logic.LoadInputs("one|Main"));
  EXPECT_FALSE(logic.LoadInputs("0|"));
  // -1 means no input list was ever loaded.
  EXPECT_EQ(logic.SavedInput(), -1);
}

class MotionSettingsLogicTest : public ::testing::Test {
 protected:
  // Settings are read from the isolated folders, so only values written by the test are seen.
  MotionSettingsLogicTest() { InitFolders(); }
  test::IsolatedEnvironment env_;
};

TEST_F(MotionSettingsLogicTest, ReadsDefaultsAndStoredValues) {
  // The default alert address comes from the Gate section's Email key.
  WriteSetting("Gate", "Email", "owner@example.com");
  MotionWindowValues v = ReadMotionWindowValues("Cam");
  EXPECT_FALSE(v.detectionOn);
  EXPECT_EQ(v.threshold, 20);
  EXPECT_FALSE(v.record);
  EXPECT_FALSE(v.mail);
  EXPECT_EQ(v.stopChoice, 0);
  EXPECT_EQ(v.intervalChoice, 1);
  EXPECT_EQ(v.pictureChoice, 1);
  EXPECT_EQ(v.formatChoice, 0);
  EXPECT_FALSE(v.firstMotionOnly);
  EXPECT_EQ(v.address, "owner@example.com");

  // Stored values map onto choices: Ignore "0" turns detection on, interval 60 is choice 3,
  // picture "n" is choice 2, format "h" is choice 1, and digest "0" means first motion only. An IL
  // of 90 matches no stop choice and reads as -1.
  WriteSetting("Motions|Cam", "Ignore", "0");
  WriteSetting("Motions|Cam", "NL", "250");
  WriteSetting("CommonMotionSettings", "MA", "011");
  WriteSetting("CommonMotionSettings", "IL", "90");
  WriteSetting("CommonMotionSettings", "EmailInterval", "60");
  WriteSetting("CommonMotionSettings", "EmailPicture", "n");
  WriteSetting("CommonMotionSettings", "EmailFormat", "h");
  WriteSetting("CommonMotionSettings", "EmailDigest", "0");
  v = ReadMotionWindowValues("Cam");
  EXPECT_TRUE(v.detectionOn);
  EXPECT_EQ(v.threshold, 20);
  EXPECT_FALSE(v.record) << "MA of three characters reads as 00";
  EXPECT_EQ(v.stopChoice, -1);
  EXPECT_EQ(v.intervalChoice, 3);
  EXPECT_EQ(v.pictureChoice, 2);
  EXPECT_EQ(v.formatChoice, 1);
  EXPECT_TRUE(v.firstMotionOnly);
}

TEST_F(MotionSettingsLogicTest, BuildsTheCommandAndChecksTheAddress) {
  MotionWindowValues v;
  v.detectionOn = true;
  v.threshold = 35;
  v.record = true;
  v.stopChoice = 1;
  v.areaText = "0|3|0|16|16|177|145|0|128|48|289|177|0|80|80|241|225";
  // The command starts with 'M' and the camera number, separates its fields with \x01, and carries
  // the area text unchanged near its end. Stop choice 1 goes out as 120 after the record flag.
  EXPECT_EQ(MotionCommand(2, v),
            "M2\x01"
            "0\x01"
            "35\x01"
            "1\x01"
            "120\x01"
            "0\x01"
            "15\x01\x01"
            "0\x01\x01\x01" +
                v.areaText +
                "\x01"
                "0");
  v.stopChoice = -1;  // a stored value not in the list: the first choice is saved
  v.mail = true;
  v.address = "  a@b.cd ";
  EXPECT_NE(MotionCommand(1, v).find("\x01"
                                     "60\x01"
                                     "1\x01"
                                     "15\x01"
                                     "s\x01"
                                     "1\x01"
                                     "t\x01"
                                     "a@b.cd\x01"),
            std::string::npos);

  const struct {
    const char* address;
    AlertAddressCheck check;
  } cases[] = {{"", AlertAddressCheck::kEmpty},
               {"   ", AlertAddressCheck::kEmpty},
               {"ann smith@x.com", AlertAddressCheck::kMalformed},
               {"annx.com", AlertAddressCheck::kMalformed},
               {" ann@x.com ", AlertAddressCheck::kValid}};
  for (const auto& c : cases) EXPECT_EQ(CheckAlertAddress(c.address), c.check) << c.address;

  MotionWindowValues tip;
  tip.record = true;
  // Recording is asked for while detection is off, so a tip is needed.
  EXPECT_TRUE(NeedsDetectionTip(tip));
  tip.detectionOn = true;
  EXPECT_FALSE(NeedsDetectionTip(tip));
}

// Each span is twice its input. Threshold 30 and level 50 give grey and blue 60 and red from 60 to
// 100; with level 10, blue is 20 and red runs from 60 to 60, an empty span.
TEST(LevelBarTest, Spans) {
  const struct {
    int t, l;
    LevelBar bar;
  } cases[] = {{30, 50, {60, 60, 60, 100}},
               {30, 10, {60, 20, 60, 60}},
               {0, 0, {0, 0, 0, 0}},
               {100, 100, {200, 200, 200, 200}}};
  for (const auto& c : cases) {
    const LevelBar bar = LevelBarFor(c.t, c.l);
    EXPECT_EQ(bar.grey, c.bar.grey);
    EXPECT_EQ(bar.blue, c.bar.blue);
    EXPECT_EQ(bar.redFrom, c.bar.redFrom);
    EXPECT_EQ(bar.redTo, c.bar.redTo);
  }
}

// Each case drags area 0 of the default layout, 16,16 to 177,145, from a press point to a release
// point.
TEST(AreaEditorLogicTest, DragsSnapAndKeepAMinimumSize) {
  const struct {
    const char* name;
    int pressX, pressY, toX, toY;
    MotionArea expected;
  } cases[] = {
      {"corner", 17, 15, 22, 22, {true, 20, 24, 177, 145}},
      {"right edge up and down", 176, 80, 186, 20, {true, 16, 16, 187, 145}},
      {"left edge past the right", 16, 80, 300, 80, {true, 174, 16, 177, 145}},
      // Each side stops at its own limit, one picture width beyond the picture.
      {"move far left", 100, 100, -1000, 100, {true, -320, 16, 3, 145}},
  };
  for (const auto& c : cases) {
    // A fresh editor per case, so no earlier drag moves the area.
    AreaEditorLogic logic;
    logic.Load("");
    logic.SetEnabled(0, true);
    ASSERT_TRUE(logic.Press(c.pressX, c.pressY)) << c.name;
    logic.Move(c.toX, c.toY);
    EXPECT_TRUE(logic.Release()) << c.name;
    // Dragging the right edge keeps the top and bottom, so the vertical part of that move is
    // dropped. The left edge dragged past the right stops at 174, three short of 177.
    EXPECT_EQ(logic.Area(0), c.expected) << c.name;
  }
}

TEST(AreaEditorLogicTest, GrabsTheTopmostAreaAndTheRightCursor) {
  AreaEditorLogic logic;
  // Areas 1 and 3 are on and area 2 is off; area 3 spans 80,80 to 241,225 and overlaps area 1.
  logic.Load("1|3|1|16|16|177|145|0|128|48|289|177|1|80|80|241|225");
  // Inside the overlap of areas 1 and 3: area 3 moves.
  ASSERT_TRUE(logic.Press(120, 120));
  EXPECT_EQ(logic.CurrentCursor(), AreaEditorLogic::Cursor::kMove);
  logic.Move(130, 120);
  logic.Release();
  // The 10-pixel drag moves only area 3, from 80 to 90.
  EXPECT_EQ(logic.Area(2).left, 90);
  EXPECT_EQ(logic.Area(0).left, 16);
  // A corner of area 1 inside area 3 is area 1's.
  logic.Press(176, 144);
  EXPECT_EQ(logic.CurrentCursor(), AreaEditorLogic::Cursor::kSizeNwSe);
  logic.Release();
  logic.Move(100, 16);  // hovering over the top edge of area 1
  EXPECT_EQ(logic.CurrentCursor(), AreaEditorLogic::Cursor::kSizeNs);
  // Nothing is grabbed while no area is on.
  logic.Load("");
  EXPECT_FALSE(logic.Press(100, 100));
}

TEST(AreaEditorLogicTest, ComposesBrightAreasOnADimBackground) {
  // A uniform grey picture of 320 by 240 pixels, three bytes each.
  std::vector<uint8_t> source(320 * 240 * 3, 200);
  AreaEditorLogic logic;
  logic.Load("");
  logic.SetSource(source.data());
  // Returns the three RGB bytes of pixel (x, y) in row-major order.
  const auto at = [](const std::vector<uint8_t>& rgb, int x, int y) {
    return std::vector<uint8_t>(rgb.begin() + (y * 320 + x) * 3,
                                rgb.begin() + (y * 320 + x) * 3 + 3);
  };
  // No area on: the whole picture, framed in yellow.
  std::vector<uint8_t> picture = logic.Compose();
  EXPECT_EQ(at(picture, 100, 100), (std::vector<uint8_t>{200, 200, 200}));
  // With no area on, the picture keeps its grey and gets a yellow frame at the left edge.
  EXPECT_EQ(at(picture, 0, 100), (std::vector<uint8_t>{255, 255, 0}));
  logic.SetEnabled(0, true);
  picture = logic.Compose();
  EXPECT_EQ(at(picture, 100, 100), (std::vector<uint8_t>{200, 200, 200}));
  EXPECT_EQ(at(picture, 16, 100), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_EQ(at(picture, 176, 100), (std::vector<uint8_t>{255, 0, 0}));
  // Once an area is on, pixels outside every area are halved from 200 to 100, the area's inside
  // keeps 200, and its edges at x 16 and 176 are red.
  EXPECT_EQ(at(picture, 300, 200), (std::vector<uint8_t>{100, 100, 100}));
  // Enabling area 0 sets the flag just before its coordinates, the same layout the editor loads.
  EXPECT_EQ(logic.AreaText(), "1|3|1|16|16|177|145|0|128|48|289|177|0|80|80|241|225");
}

}  // namespace
}  // namespace orvane
