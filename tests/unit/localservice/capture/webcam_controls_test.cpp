// The mapping of real webcams' controls, inputs and formats, tested with the answers two device
// models give to the V4L2 queries (tests/data/localservice/v4l2), replayed through the seam.

#include "capture/webcam_controls.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "capture/camera_list.h"
#include "capture/camera_properties.h"
#include "capture/webcam_capture.h"
#include "local_service_state.h"
#include "service_event_log.h"
#include "session/device_commands.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

// A device that answers from a recorded file and applies writes to its controls as the driver
// would.
class ReplayedDevice : public VideoDevice {
 public:
  // Loads the recorded answers from the JSON file under the test data folder: controls, inputs,
  // the current input and formats. A control without "disabled" is treated as enabled.
  explicit ReplayedDevice(const std::string& name) {
    std::ifstream in(std::string(ORVANE_TEST_DATA) + "/localservice/v4l2/" + name);
    const nlohmann::json answers = nlohmann::json::parse(in);
    for (const auto& c : answers["controls"]) {
      DeviceControl control;
      control.id = c["id"];
      control.name = c["name"];
      control.type = static_cast<DeviceControl::Type>(c["type"].get<int>());
      control.min = c["min"];
      control.max = c["max"];
      control.step = c["step"];
      control.defaultValue = c["default"];
      control.value = c["value"];
      control.disabled = c.value("disabled", false);
      controls_.push_back(control);
    }
    for (const auto& i : answers["inputs"]) inputs_.push_back({i["index"], i["name"]});
    input_ = answers["input"];
    for (const auto& f : answers["formats"]) formats_.push_back({f["fourcc"], f["description"]});
  }

  // Hands out a copy, so the caller never changes the recorded state except through SetControl.
  bool Controls(std::vector<DeviceControl>& controls, std::string&) override {
    controls = controls_;
    return true;
  }
  // Refuses disabled controls, out-of-range values and unknown ids with "Invalid argument", as a
  // driver would. Accepted writes are logged in order in `writes`, which the tests compare.
  bool SetControl(uint32_t id, int value, std::string& error) override {
    for (DeviceControl& c : controls_) {
      if (c.id != id) continue;
      if (c.disabled || value < c.min || value > c.max) {
        error = "Invalid argument";
        return false;
      }
      c.value = value;
      writes.push_back({id, value});
      return true;
    }
    error = "Invalid argument";
    return false;
  }
  bool Inputs(std::vector<DeviceInput>& inputs, int& current, std::string&) override {
    inputs = inputs_;
    current = input_;
    return true;
  }
  // Accepts any index, so a refused input below must come from the code under test.
  bool SelectInput(int index, std::string&) override {
    input_ = index;
    return true;
  }
  bool Formats(std::vector<DeviceFormat>& formats, std::string&) override {
    formats = formats_;
    return true;
  }
  // No frames were recorded, so capture always fails.
  bool StartCapture(uint32_t, int&, int&, std::string& error) override {
    error = "no pictures were recorded";
    return false;
  }
  bool NextFrame(std::string&, int, std::string& error) override {
    error = "no pictures were recorded";
    return false;
  }
  void StopCapture() override {}

  std::vector<ControlWrite> writes;

 private:
  std::vector<DeviceControl> controls_;
  std::vector<DeviceInput> inputs_;
  int input_ = 0;
  std::vector<DeviceFormat> formats_;
};

// One expected panel row: control id, range, whether it has an automatic partner, and the value
// and automatic state read.
struct Row {
  uint32_t id;
  int min, max;
  bool autoCapable;
  int value;
  bool automatic;
};

TEST(WebcamControlsTest, ControlsBecomeRowsWithTheirAutomaticPartners) {
  const struct {
    const char* device;
    std::vector<Row> rows;
  } cases[] = {
      {"webcam_a.json",
       {{V4L2_CID_BRIGHTNESS, -64, 64, false, 10, false},
        {V4L2_CID_CONTRAST, 0, 64, false, 32, false},
        {V4L2_CID_SATURATION, 0, 128, false, 64, false},
        {V4L2_CID_HUE, -40, 40, false, 0, false},
        {V4L2_CID_GAMMA, 72, 500, false, 100, false},
        {V4L2_CID_GAIN, 0, 100, false, 0, false},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2800, 6500, true, 4600, true},
        {V4L2_CID_SHARPNESS, 0, 6, false, 3, false},
        {V4L2_CID_BACKLIGHT_COMPENSATION, 0, 2, false, 1, false},
        {V4L2_CID_EXPOSURE_ABSOLUTE, 1, 5000, true, 156, true},
        {V4L2_CID_EXPOSURE_AUTO_PRIORITY, 0, 1, false, 1, false}}},
      {"webcam_b.json",
       {{V4L2_CID_BRIGHTNESS, 0, 255, false, 128, false},
        {V4L2_CID_CONTRAST, 0, 255, false, 140, false},
        {V4L2_CID_SATURATION, 0, 255, false, 128, false},
        {V4L2_CID_GAIN, 0, 255, false, 31, false},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2000, 6500, true, 5000, false},
        {V4L2_CID_SHARPNESS, 0, 255, false, 128, false},
        {V4L2_CID_BACKLIGHT_COMPENSATION, 0, 1, false, 0, false},
        {V4L2_CID_EXPOSURE_ABSOLUTE, 3, 2047, true, 333, false},
        {V4L2_CID_FOCUS_ABSOLUTE, 0, 250, true, 40, true},
        {V4L2_CID_ZOOM_ABSOLUTE, 100, 500, false, 100, false}}},
  };
  for (const auto& c : cases) {
    ReplayedDevice device(c.device);
    std::string error;
    // The panel text is built and parsed again, so each row is checked after a full round trip.
    const auto settings = ReadWebcamSettings(device, 4, "USB camera", error);
    ASSERT_TRUE(settings) << error;
    // The text the panel gets reads back the same.
    const auto text = ParseDeviceSettings(BuildDeviceSettings(*settings));
    ASSERT_TRUE(text);
    ASSERT_EQ(text->properties.size(), c.rows.size()) << c.device;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const DeviceProperty& p = text->properties[i];
      const Row& r = c.rows[i];
      EXPECT_EQ(p.id, static_cast<int>(r.id)) << c.device << " row " << i;
      EXPECT_EQ(p.min, r.min) << p.name;
      EXPECT_EQ(p.max, r.max) << p.name;
      EXPECT_EQ(p.autoCapable, r.autoCapable) << p.name;
      EXPECT_EQ(p.value, r.value) << p.name;
      EXPECT_EQ(p.automatic, r.automatic) << p.name;
    }
    const auto inputs = ReadWebcamInputs(device, error);
    ASSERT_TRUE(inputs);
    // Both recorded devices report a single input.
    EXPECT_EQ(BuildVideoInputs(*inputs), "0|Camera 1");
  }
}

TEST(WebcamControlsTest, SettingAPropertyWritesItsPartnerFirst) {
  const struct {
    const char* device;
    uint32_t id;
    int value;
    bool automatic;
    std::vector<ControlWrite> writes;
  } cases[] = {
      {"webcam_a.json",
       V4L2_CID_WHITE_BALANCE_TEMPERATURE,
       5000,
       false,
       {{V4L2_CID_AUTO_WHITE_BALANCE, 0}, {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000}}},
      {"webcam_a.json", V4L2_CID_BRIGHTNESS, 999, false, {{V4L2_CID_BRIGHTNESS, 64}}},
      {"webcam_b.json",
       V4L2_CID_EXPOSURE_ABSOLUTE,
       0,
       true,
       {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY}}},
      {"webcam_b.json",
       V4L2_CID_EXPOSURE_ABSOLUTE,
       500,
       false,
       {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_EXPOSURE_ABSOLUTE, 500}}},
      // The focus moves in steps of 5.
      {"webcam_b.json",
       V4L2_CID_FOCUS_ABSOLUTE,
       42,
       false,
       {{V4L2_CID_FOCUS_AUTO, 0}, {V4L2_CID_FOCUS_ABSOLUTE, 40}}},
      {"webcam_b.json",
       V4L2_CID_BACKLIGHT_COMPENSATION,
       1,
       true,
       {{V4L2_CID_BACKLIGHT_COMPENSATION, 1}}},
  };
  for (const auto& c : cases) {
    ReplayedDevice device(c.device);
    std::string error;
    EXPECT_TRUE(SetWebcamProperty(device, c.id, c.value, c.automatic, error)) << error;
    EXPECT_EQ(device.writes, c.writes) << c.device << " " << c.id;
  }
  // Automatic controls, menus, read-only and unknown controls are no properties.
  ReplayedDevice device("webcam_b.json");
  for (const uint32_t id : {static_cast<uint32_t>(V4L2_CID_AUTO_WHITE_BALANCE),
                            static_cast<uint32_t>(V4L2_CID_POWER_LINE_FREQUENCY),
                            static_cast<uint32_t>(V4L2_CID_PRIVACY), 12345u}) {
    std::string error;
    EXPECT_FALSE(SetWebcamProperty(device, id, 1, false, error)) << id;
    // Each refusal comes with an error text.
    EXPECT_FALSE(error.empty());
  }
  // None of the refused ids reached the device.
  EXPECT_TRUE(device.writes.empty());
}

TEST(WebcamControlsTest, DefaultsInputsAndFormats) {
  ReplayedDevice b("webcam_b.json");
  std::string error;
  ASSERT_TRUE(RestoreWebcamDefaults(b, error)) << error;
  ASSERT_GE(b.writes.size(), 3u);
  // The automatic modes come back first, so the values after them are not refused.
  EXPECT_EQ(b.writes[0], (ControlWrite{V4L2_CID_AUTO_WHITE_BALANCE, 1}));
  EXPECT_EQ(b.writes[1], (ControlWrite{V4L2_CID_EXPOSURE_AUTO, 3}));
  EXPECT_EQ(b.writes[2], (ControlWrite{V4L2_CID_FOCUS_AUTO, 1}));
  const auto settings = ReadWebcamSettings(b, 0, "cam", error);
  ASSERT_TRUE(settings);
  // Webcam B recorded a contrast of 140, and 128 is its default.
  EXPECT_EQ(settings->properties[1].value, 128) << "contrast back to its default";
  EXPECT_TRUE(SelectWebcamInput(b, 0, error));
  // The device has only input 0, so input 1 is refused before the device is asked.
  EXPECT_FALSE(SelectWebcamInput(b, 1, error));

  std::vector<DeviceFormat> formats;
  ReplayedDevice a("webcam_a.json");
  a.Formats(formats, error);
  // Webcam A's formats yield MJPEG and B's yield YUYV; a list holding only H.264 gives no capture
  // format.
  EXPECT_EQ(ChooseCaptureFormat(formats), V4L2_PIX_FMT_MJPEG);
  b.Formats(formats, error);
  EXPECT_EQ(ChooseCaptureFormat(formats), V4L2_PIX_FMT_YUYV);
  EXPECT_EQ(ChooseCaptureFormat({{V4L2_PIX_FMT_H264, "H.264"}}), std::nullopt);
}

TEST(WebcamControlsTest, YuyvBecomesRgb) {
  // Four pixels of width 4 and height 1, each pair sharing the U and V of its four bytes.
  const uint8_t yuyv[] = {235, 128, 16, 128, 81, 90, 145, 240};  // white, black, red, red
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(YuyvToRgb(yuyv, sizeof yuyv, 4, 1, rgb));
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6),
            (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
  // The red pixels come out as a strong red channel with weak green and blue.
  EXPECT_GT(rgb[6], 230);
  EXPECT_LT(rgb[7], 30);
  EXPECT_LT(rgb[8], 30);
  // A buffer one byte short of eight, or a width of 3 for these eight bytes, is refused.
  EXPECT_FALSE(YuyvToRgb(yuyv, sizeof yuyv - 1, 4, 1, rgb));
  EXPECT_FALSE(YuyvToRgb(yuyv, sizeof yuyv, 3, 1, rgb));
}

TEST(WebcamCameraTest, AWebcamIsListedAfterTheSimulatedOnesAndShowsItsPicture) {
  // Webcams come after the two demo cameras and before the network camera, so the five entries are
  // demo, demo, webcam, webcam, network.
  const CameraList list = CameraList::Build(
      2, {"Network camera #1"}, {{"/dev/video0", "Demo camera 1"}, {"/dev/video2", "HD Cam"}});
  ASSERT_EQ(list.size(), 5);
  // The webcam named like a demo camera gets its device name appended.
  EXPECT_EQ(list.cameras()[2].name, "Demo camera 1 (video0)") << "names stay unique";
  EXPECT_EQ(list.cameras()[3].name, "HD Cam");
  EXPECT_EQ(list.cameras()[3].device, "/dev/video2");
  EXPECT_TRUE(list.cameras()[4].network);

  // The only camera is a webcam whose device cannot exist; it sits in slot 1, and the live picture
  // is set under camera index 0.
  LocalServiceState state(CameraList::Build(0, {}, {{"/nonexistent/video7", "HD Cam"}}), nullptr);
  auto style = state.CameraInSlot(1)->second.style;
  EXPECT_TRUE(style.noPicture) << "no picture before the first one comes";
  auto picture = std::make_shared<RgbFrame>();
  picture->Resize(320, 240);
  FillRect(*picture, 0, 0, 320, 240, {10, 200, 30});
  state.SetLivePicture(0, picture);
  RgbFrame frame;
  frame.Resize(160, 120);
  style = state.CameraInSlot(1)->second.style;
  RenderScene(frame, style, "HD Cam", std::chrono::system_clock::now());
  const uint8_t* middle = frame.Row(60) + 80 * 3;
  // A 320 by 240 green picture is scaled into a 160 by 120 frame, and the middle pixel keeps its
  // green of 200.
  EXPECT_EQ(middle[1], 200);

  // A device that cannot be opened answers with no properties and refuses changes.
  test::IsolatedEnvironment env;
  ServiceEventLog log((env.dataFolder() / "orvane_server.log").string());
  // Both commands are answered with their bare prefix, PN and PB, with nothing after it.
  EXPECT_EQ(HandleDeviceCommand(state.properties(), "PNl0", log)->payload, "PN");
  EXPECT_EQ(HandleDeviceCommand(state.properties(), "PBl0", log)->payload, "PB");
  std::string error;
  EXPECT_FALSE(state.properties().Set(0, V4L2_CID_BRIGHTNESS, 10, false, error));
  // The refusal names the device that could not be opened.
  EXPECT_NE(error.find("/nonexistent/video7"), std::string::npos);
}

TEST(WebcamCameraTest, AMissingDeviceReportsNoSignal) {
  std::mutex mutex;
  std::string reason;
  std::atomic<int> reports{0};
  {
    // The status callback can run on another thread, so reason is guarded by the mutex and the
    // count is atomic.
    WebcamCapture capture(
        "/nonexistent/video7", [](std::shared_ptr<const RgbFrame>) {},
        [&](bool working, const std::string& why) {
          std::lock_guard lock(mutex);
          if (!working) reason = why;
          ++reports;
        });
    ASSERT_TRUE(test::WaitFor([&] { return reports > 0; }));
  }
  std::lock_guard lock(mutex);
  // rfind with position 0 returns 0 only when reason begins with "no signal".
  EXPECT_EQ(reason.rfind("no signal", 0), 0u) << reason;
}

}  // namespace
}  // namespace orvane
