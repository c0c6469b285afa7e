/*
 * Exercises the text commands that read and change camera properties, the loading of stored
 * property values, and the effect of picture adjustments on a rendered frame. The fixture builds
 * CameraProperties over two demo cameras and one network camera, passes every command through
 * HandleDeviceCommand with the event log, and reads the server settings file back to check what
 * was written. A command is a two-letter family (PN for properties, PB for inputs), then a verb
 * letter (l lists, s sets, d restores), then the camera index, with further fields separated by
 * '|'.
 */
#include "session/device_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "base/settings.h"
#include "capture/camera_properties.h"
#include "capture/scene_renderer.h"
#include "media/picture_adjustments.h"
#include "service_event_log.h"
#include "servicelink/device_settings_text.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using namespace std::string_literals;

class DeviceCommandsTest : public ::testing::Test {
 protected:
  // The body runs after every member is built, so env_ already exists when the settings folders
  // are set up.
  DeviceCommandsTest() { InitFolders(); }

  std::string Send(const std::string& command) {
    const auto reply = HandleDeviceCommand(properties_, command, log_);
    // Every command here must get some reply, so a missing reply fails the test and also compares
    // as an empty payload.
    EXPECT_TRUE(reply) << command;
    return reply ? reply->payload : std::string();
  }
  // Callers take a snapshot of this file before a command and compare it after, to prove that
  // nothing was written.
  std::string SettingsFile() const {
    return env_.appdata().read("Orvane/Orvane/orvane_server.ini");
  }

  test::IsolatedEnvironment env_;
  // Declared after env_ because members are built in order and the log path lies inside env_'s
  // data folder.
  ServiceEventLog log_{(env_.dataFolder() / "orvane_server.log").string()};
  // Index 0 is "Demo camera 1", index 1 is "Demo camera 2", and index 2 is the network camera,
  // which has no properties.
  CameraProperties properties_{CameraList::Build(2, {"Network camera #1"})};
};

TEST_F(DeviceCommandsTest, ListsSetsAndRestoresTheProperties) {
  // Camera index 1 is listed; the reply is "PN " followed by settings text that
  // ParseDeviceSettings reads.
  const std::string reply = Send("PNl1");
  ASSERT_EQ(reply.substr(0, 3), "PN ");
  const auto settings = ParseDeviceSettings(reply.substr(3));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->camera, 1);
  EXPECT_EQ(settings->name, "Demo camera 2");
  ASSERT_EQ(settings->properties.size(), 4u);
  // Brightness spans 0 to 255 at 128 with automatic off; its fifth field is true where the
  // mirror's is false, which matches the mirror having no automatic mode.
  EXPECT_EQ(settings->properties[0], (DeviceProperty{CameraProperties::kBrightness, "Brightness", 0,
                                                     255, true, 128, false}));
  EXPECT_EQ(settings->properties[3],
            (DeviceProperty{CameraProperties::kMirror, "Mirror", 0, 1, false, 0, false}));
  // The reply is the current input (0) and the input names, separated by ';'.
  EXPECT_EQ(Send("PBl1"), "PB 0|Main view;Second view");
  // The network camera and cameras that do not exist have neither.
  for (const char* command : {"PNl2", "PNl9", "PNlx", "PBl2", "PBl-1"}) {
    // The network camera, an index out of range, a non-number and a negative index all get the
    // bare family name; command[1] tells which family to expect.
    EXPECT_EQ(Send(command), command[1] == 'N' ? "PN" : "PB") << command;
  }

  // Brightness (property 0) asked for 300 with automatic on ends at 255 with automatic on.
  EXPECT_EQ(Send("PNs1|0|300|1"), "");  // clamped to the range
  EXPECT_EQ(Send("PNs1|3|1|1"), "");    // the mirror has no automatic mode
  EXPECT_EQ(Send("PBs1|1"), "");
  // Only camera 1 changes; camera 0 must stay neutral.
  PictureAdjustments adjust = properties_.Adjustments(1);
  EXPECT_EQ(adjust.brightness, 255);
  EXPECT_TRUE(adjust.autoBrightness);
  EXPECT_TRUE(adjust.mirror);
  EXPECT_EQ(properties_.Input(1), 1);
  EXPECT_TRUE(properties_.Adjustments(0).Neutral());
  // Listing again shows the mirror set but not automatic, even though the set command asked for
  // automatic.
  const auto changed = ParseDeviceSettings(Send("PNl1").substr(3));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->properties[3].value, 1);
  EXPECT_FALSE(changed->properties[3].automatic);

  EXPECT_EQ(Send("PNd1"), "");
  EXPECT_TRUE(properties_.Adjustments(1).Neutral());
  EXPECT_EQ(Send("PF 1 12345"), "");
  // Called directly because Send would count the missing reply as a failure; "PS" gets no reply at
  // all, which differs from an empty payload.
  EXPECT_EQ(HandleDeviceCommand(properties_, "PS", log_), std::nullopt);
}

TEST_F(DeviceCommandsTest, MalformedCommandsChangeNothing) {
  // Writes one setting first so the file exists with known contents before the snapshot.
  WriteSetting("Gate", "Email", "ann@example.com");
  const std::string before = SettingsFile();
  // Missing or extra fields, unknown property 9, a non-number, exponent notation, the network
  // camera, a negative index, and a trailing NUL (kept by the s literal), then similar PB and PNd
  // forms.
  const std::string bad[] = {
      "PNs",         "PNs0",         "PNs0|0|200",  "PNs0|0|200|0|1", "PNs0|9|10|0",
      "PNs0|x|10|0", "PNs0|0|1e3|0", "PNs2|0|10|0", "PNs-1|0|10|0",   "PNs0|0|10|0\0"s,
      "PBs0|2",      "PBs0|-1",      "PBs0",        "PBs0|1|1",       "PBs2|0",
      "PNd",         "PNd2",         "PNdx"};
  for (const std::string& command : bad) EXPECT_EQ(Send(command), "") << command;
  EXPECT_TRUE(properties_.Adjustments(0).Neutral());
  EXPECT_EQ(properties_.Input(0), 0);
  EXPECT_EQ(SettingsFile(), before);
  const std::string log = env_.appdata().read("Orvane/Orvane/orvane_server.log");
  // Refusals are logged with the camera and property number.
  EXPECT_NE(log.find("refused: camera 0 has no property 9"), std::string::npos);
}

TEST_F(DeviceCommandsTest, AppliesStoredValuesAndReportsBadOnes) {
  // The first character is the automatic flag and the rest is the value: "1040" gives automatic
  // with value 40.
  WriteSetting("Camera|Demo camera 1", "0", "1040");  // automatic, value 40
  // "0999" gives manual with 999, which is clamped to the top of the range, 255.
  WriteSetting("Camera|Demo camera 1", "1", "0999");  // clamped to 255
  WriteSetting("Camera|Demo camera 1", "2", "junk");
  WriteSetting("Camera|Demo camera 1", "Unplugged", "0");  // not a property: left alone
  WriteSetting("Crossbar|Demo camera 1", "Input", "1");
  WriteSetting("Camera|Demo camera 2", "3", "01");
  WriteSetting("Crossbar|Demo camera 2", "Input", "7");
  // The network camera has no properties, and this entry adds no problem, since only two are
  // expected.
  WriteSetting("Camera|Network camera #1", "0", "0200");
  std::vector<std::string> problems;
  // Bad entries are appended to problems in the order they are met and leave the value as it was.
  properties_.LoadStored(problems);
  const PictureAdjustments first = properties_.Adjustments(0);
  EXPECT_EQ(first.brightness, 40);
  EXPECT_TRUE(first.autoBrightness);
  EXPECT_EQ(first.contrast, 255);
  // Saturation had no stored entry, so it keeps the default 128.
  EXPECT_EQ(first.saturation, 128);
  EXPECT_EQ(properties_.Input(0), 1);
  EXPECT_TRUE(properties_.Adjustments(1).mirror);
  EXPECT_EQ(properties_.Input(1), 0);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("2=junk"), std::string::npos);
  EXPECT_NE(problems[1].find("Input=7"), std::string::npos);
}

// Averages every channel byte; an empty frame would divide zero by zero, so callers size the frame
// first.
double MeanOf(const RgbFrame& frame) {
  double sum = 0;
  for (const uint8_t v : frame.pixels) sum += v;
  return sum / static_cast<double>(frame.pixels.size());
}

TEST(PictureAdjustmentsTest, ChangeThePicture) {
  RgbFrame plain;
  plain.Resize(320, 240);
  // A fixed time point makes each render of the scene the same, so only the adjustments differ
  // between frames.
  const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1000));
  SceneStyle style = WebcamStyle(0);
  RenderScene(plain, style, "", when);
  const double mean = MeanOf(plain);

  const struct {
    PictureAdjustments adjust;
    double low;
    double high;
  } cases[] = {
      {{200, false, 128, 128, false}, mean + 25, 255},
      {{60, false, 128, 128, false}, 0, mean - 25},
      // Automatic brightness ignores the value (0 would darken the picture a lot).
      {{0, true, 128, 128, false}, mean - 15, mean + 15},
  };
  for (const auto& c : cases) {
    RgbFrame frame;
    frame.Resize(320, 240);
    // The same style is reused and only the adjustments change from one case to the next.
    style.adjust = c.adjust;
    RenderScene(frame, style, "", when);
    EXPECT_GE(MeanOf(frame), c.low) << c.adjust.brightness;
    EXPECT_LE(MeanOf(frame), c.high) << c.adjust.brightness;
  }

  // Saturation 0 leaves grey pixels; the mirror swaps the sides.
  RgbFrame frame = plain;
  // Brightness 128, no automatic, contrast 128, saturation 0, mirror on.
  ApplyPictureAdjustments(frame, {128, false, 128, 0, true});
  for (int y = 10; y < 20; ++y) {
    const uint8_t* p = frame.Row(y);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << y;
    // Column 1 of the mirrored row must come from column width-2 of the original, because
    // mirroring maps column x to width-1-x.
    const uint8_t* mirrored = frame.Row(y) + 3;
    const uint8_t* original = plain.Row(y) + (plain.width - 2) * 3;
    // The weights add up to 256, so shifting by 8 divides by 256; pure red (255,0,0) gives 19635
    // >> 8 = 76.
    const int grey = (77 * original[0] + 150 * original[1] + 29 * original[2]) >> 8;
    EXPECT_EQ(mirrored[0], grey) << y;
  }
}

}  // namespace
}  // namespace orvane
