/*
 * Tests the motion path from detection to action: the detector's areas decide which pixel changes
 * raise its level, the actions start recording or send alerts from that motion and the settings,
 * and the "M" command stores or refuses the per-camera motion settings. The action tests give
 * MotionActions a recording engine with no pictures and a spy alert sink, then drive it with slot
 * masks and steady-clock times. The command tests run the handler over four demo cameras and read
 * back the settings file, the log and the "PS" status reply.
 */
#include "motion/motion_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/settings.h"
#include "capture/scene_renderer.h"
#include "local_service_state.h"
#include "motion/motion_detector.h"
#include "recording/recording_engine.h"
#include "recordings.h"
#include "service_event_log.h"
#include "servicelink/motion_settings_text.h"
#include "session/command_handler.h"
#include "support/manual_clock.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using SteadyTime = std::chrono::steady_clock::time_point;

// A grey 80 x 60 frame with a white block at (x, y) in the pixels of the 320 x 240 picture.
RgbFrame FrameWithBlock(int x, int y) {
  RgbFrame frame;
  frame.Resize(80, 60);
  FillRect(frame, 0, 0, 80, 60, {90, 90, 90});
  // The frame is a quarter of the picture on each side, so picture coordinates are divided by 4
  // and the 10 x 10 block covers 40 x 40 picture pixels: a block at (40, 40) starts at frame
  // column and row 10.
  FillRect(frame, x / 4, y / 4, 10, 10, {250, 250, 250});
  return frame;
}

TEST(MotionDetectorAreasTest, OnlyChangesInsideTheAreasCount) {
  const struct {
    std::vector<MotionArea> areas;
    bool seen;
  } cases[] = {
      {{}, true},                                                    // the whole picture
      {{{true, 0, 0, 160, 120}}, true},                              // over the block's path
      {{{true, 200, 140, 320, 240}}, false},                         // elsewhere
      {{{true, 200, 140, 320, 240}, {true, 20, 20, 60, 60}}, true},  // one of two areas
      {{{true, 30, 30, 32, 32}}, true},                              // smaller than a cell
  };
  for (const auto& c : cases) {
    MotionDetector detector;
    detector.SetAreas(c.areas);
    detector.Feed(FrameWithBlock(0, 0));
    // The first frame gives the detector something to compare with. The returned level of the
    // second is what each case checks against 20.
    const int level = detector.Feed(FrameWithBlock(40, 40));
    EXPECT_EQ(level > 20, c.seen) << c.areas.size() << " areas, level " << level;
  }
  // The same change counts for more in a small area than in the whole picture.
  MotionDetector whole;
  MotionDetector area;
  area.SetAreas({{true, 0, 0, 160, 120}});
  // Both detectors get the same first frame, so only the areas differ when the second is compared.
  for (MotionDetector* d : {&whole, &area}) d->Feed(FrameWithBlock(0, 0));
  EXPECT_GT(area.Feed(FrameWithBlock(40, 40)), whole.Feed(FrameWithBlock(40, 40)));
}

// Returns no picture for any slot or time, so the engine's motion status can be checked without
// capturing anything.
class NoPictures : public FrameSource {
 public:
  std::optional<CapturedPicture> Capture(int, std::chrono::system_clock::time_point) override {
    return std::nullopt;
  }
};

// Keeps the slot mask of each alert and ignores the settings and the time.
class SpyAlerts : public MotionAlertSink {
 public:
  void Motion(unsigned slots, const MotionActionSettings&, SteadyTime) override {
    calls.push_back(slots);
  }
  std::vector<unsigned> calls;
};

class MotionActionsTest : public ::testing::Test {
 protected:
  test::IsolatedEnvironment env_;
  NoPictures source_;
  RecordingEngine engine_{(env_.dataFolder() / "rec").string(), source_, nullptr};
  MotionActionSettings settings_;
  // The lambda reads settings_ on each call, so a test can change settings_ between updates and
  // the next read sees the change.
  MotionActions actions_{engine_, nullptr, [this] { return settings_; }};
  SpyAlerts alerts_;
  SteadyTime t0_{std::chrono::hours(1)};
};

TEST_F(MotionActionsTest, ActionsFireWhenSwitchedOnOrArmedBySchedule) {
  const struct {
    bool record;
    bool mail;
    unsigned scheduled;
    unsigned motion;
    bool recording;
    unsigned alerted;
  } cases[] = {
      {true, false, 0, 0b0001, true, 0},        {false, true, 0, 0b0101, false, 0b0101},
      {false, false, 0, 0b0001, false, 0},      {false, false, 0b0001, 0b0011, true, 0b0001},
      {false, false, 0b0010, 0b0001, false, 0}, {true, true, 0, 0, false, 0},
  };
  // Cases, in order: recording on records; e-mail on alerts with every moving slot; both off does
  // nothing; a scheduled slot arms both actions for that slot only (0b0011 moving, 0b0001
  // alerted); a schedule on another slot does nothing; with no motion nothing fires.
  int n = 0;
  for (const auto& c : cases) {
    MotionActions actions(engine_, nullptr, [&c] {
      MotionActionSettings s;
      s.record = c.record;
      s.mail = c.mail;
      return s;
    });
    SpyAlerts alerts;
    actions.SetAlertSink(&alerts);
    actions.SetScheduledMotionSlots(c.scheduled);
    actions.Update(c.motion, t0_);
    EXPECT_EQ(engine_.Status().motion, c.recording) << "case " << n;
    // A case with no alert call is compared as 0.
    EXPECT_EQ(alerts.calls.empty() ? 0u : alerts.calls.front(), c.alerted) << "case " << n;
    // engine_ is shared by all cases, so each case stops its recording before the next one checks
    // the status.
    actions.StopRecording();
    ++n;
  }
}

TEST_F(MotionActionsTest, RecordingStopsTheIdleTimeAfterTheLastMotion) {
  settings_.record = true;
  settings_.stopAfterSeconds = 60;
  actions_.Update(0b0010, t0_);
  EXPECT_TRUE(engine_.Status().motion);
  actions_.Update(0, t0_ + seconds(30));
  actions_.Update(0b0010, t0_ + seconds(40));  // motion again: the time starts anew
  actions_.Update(0, t0_ + seconds(99));
  EXPECT_TRUE(engine_.Status().motion);
  // The last motion was at 40 s, so with 60 s idle the recording stops at 100 s, not at 99 s.
  actions_.Update(0, t0_ + seconds(100));
  EXPECT_FALSE(engine_.Status().motion);
  // A stored change of the idle time counts from the next settings read on.
  settings_.stopAfterSeconds = 120;
  // The settings are read again here, so this run uses 120 s. From the motion at 200 s it is still
  // on at 300 s (100 s idle) and stops at 320 s (120 s).
  actions_.Update(0b0001, t0_ + seconds(200));
  actions_.Update(0, t0_ + seconds(300));
  EXPECT_TRUE(engine_.Status().motion);
  actions_.Update(0, t0_ + seconds(320));
  EXPECT_FALSE(engine_.Status().motion);
}

class MotionCommandTest : public ::testing::Test {
 protected:
  MotionCommandTest() { InitFolders(); }

  std::string SettingsFile() const {
    // Read as raw text so that the whole file can be compared before and after the refused
    // commands.
    return env_.appdata().read("Orvane/Orvane/orvane_server.ini");
  }
  std::string Send(const std::string& command) {
    return handler_.Handle(1, command, kRequestCommand).payload;
  }

  test::IsolatedEnvironment env_;
  ServiceEventLog log_{(env_.dataFolder() / "orvane_server.log").string()};
  test::ManualClock clock_;
  LocalServiceState state_{CameraList::Build(4, {}), &log_, clock_};
  Recordings recordings_{state_, log_, test::RecordingsIn(env_.dataFolder() / "rec")};
  CommandHandler handler_{state_, log_, recordings_};
};

TEST_F(MotionCommandTest, StoresTheSettingsAndKeepsTheFileOnBadTexts) {
  WriteSetting(cfg::kMotionEmail, "keep@example.com");
  MotionCommandSettings s;
  s.slot = 2;
  s.detectionOff = false;
  s.threshold = 35;
  s.startRecording = true;
  s.stopAfterSeconds = 120;
  s.areaText = "1|3|1|10|10|100|100|0|0|0|5|5|0|0|0|5|5";
  EXPECT_EQ(Send("M" + BuildMotionSettings(s)), "");
  const std::string section = cfg::MotionsSection("Demo camera 2");
  EXPECT_EQ(ReadSetting(section, cfg::kMotionIgnore, ""), "0");
  EXPECT_EQ(ReadSetting(section, cfg::kMotionLevel, ""), "35");
  EXPECT_EQ(ReadSetting(section, cfg::kMotionArea, ""), s.areaText);
  EXPECT_EQ(ReadSetting(cfg::kMotionActions), "10");
  EXPECT_EQ(ReadSetting(cfg::kMotionIdleSeconds), 120);
  EXPECT_EQ(ReadSetting(cfg::kMotionEmail), "keep@example.com");  // e-mail off: kept

  // Every command from here on must leave the file byte for byte as it is now.
  const std::string before = SettingsFile();
  MotionCommandSettings preview = s;
  preview.previewOnly = true;
  preview.threshold = 90;
  // Refused texts: an empty command, a short field list, the built text with its first character
  // replaced by 9, an area preview and settings marked preview-only.
  const std::string bad[] = {
      "M",
      "M1\x01"
      "0\x01"
      "20",
      "M9" + BuildMotionSettings(s).substr(1),
      "M" + BuildAreaPreview(2, "1|3|1|0|0|320|240"),  // a preview stores nothing
      "M" + BuildMotionSettings(preview),
  };
  for (const std::string& command : bad) EXPECT_EQ(Send(command), "") << command;
  s.sendEmail = true;
  // The CR LF inside the address is the reason this command is refused, and the log line checked
  // below says so.
  s.address = "x@y.z\r\nBcc: all@example.com";
  Send("M" + BuildMotionSettings(s));
  EXPECT_EQ(SettingsFile(), before);
  const std::string log = env_.appdata().read("Orvane/Orvane/orvane_server.log");
  EXPECT_NE(log.find("Motion settings refused: the alert address is not valid"), std::string::npos);
}

TEST_F(MotionCommandTest, StatusFlagsFollowDetectionAndMotion) {
  // A moment in the moving phase of camera 1 (slot 1), whose cycle has no offset.
  const long long cycleStart = 1'700'000'016'000LL / kSceneCycleMs * kSceneCycleMs;
  const std::chrono::system_clock::time_point moving{milliseconds(cycleStart + 1000)};
  // The two characters after the first eleven of the status reply: "00" before detection is
  // switched on for slot 1, "10" after.
  EXPECT_EQ(Send("PS").substr(3 + 8, 2), "00");
  MotionCommandSettings s;
  s.slot = 1;
  s.detectionOff = false;
  s.threshold = 5;
  s.areaText = "";
  Send("M" + BuildMotionSettings(s));
  EXPECT_EQ(Send("PS").substr(3 + 8, 2), "10");
  state_.Motion(moving);
  clock_.Advance(LocalServiceState::kMotionInterval);
  // The first call gives a reference. The clock is advanced by the motion interval so that this
  // call is measured, and bit 0 of its flags shows the motion.
  EXPECT_EQ(state_.Motion(moving + milliseconds(400)).flags & 1, 1);
  // Motion itself shows in the motion record; flag 9 belongs to the schedules.
  EXPECT_EQ(Send("PS").substr(3 + 8, 2), "10");

  // A preview of an area where nothing moves quietens the camera without storing anything.
  Send("M" + BuildAreaPreview(1, "1|1|1|0|24|40|44"));
  clock_.Advance(LocalServiceState::kMotionInterval);
  state_.Motion(moving + milliseconds(800));
  clock_.Advance(LocalServiceState::kMotionInterval);
  // With the previewed area over a still part of the scene, bit 0 of the flags is clear.
  EXPECT_EQ(state_.Motion(moving + milliseconds(1200)).flags & 1, 0);
  EXPECT_EQ(Send("PS").substr(3 + 8, 2), "10");
  // The stored area is still the normalised form of the empty text sent earlier, so the preview
  // wrote nothing.
  EXPECT_EQ(ReadSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionArea, "x"),
            BuildMotionAreas(ParseMotionAreas("")));
}

}  // namespace
}  // namespace orvane
