// Motion detection with the real service: motion inside a camera's area starts a motion recording,
// motion outside its areas does not count.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/settings.h"
#include "servicelink/motion_settings_text.h"
#include "servicelink/service_session.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class MotionServiceTest : public ::testing::Test {
 protected:
  MotionServiceTest() { InitFolders(); }

  std::string Exchange(ServiceSession& session, const std::string& command, uint8_t type = 0) {
    std::string reply;
    EXPECT_TRUE(session.Execute(command, reply, type)) << command;
    return reply;
  }

  bool MotionFileExists() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 6 && name.substr(name.size() - 6) == "_2.mkv") return true;
    }
    return false;
  }

  test::IsolatedEnvironment env_;
  fs::path folder_ = env_.dataFolder() / "rec";
};

TEST_F(MotionServiceTest, MotionInsideAnAreaRecordsAndMotionOutsideDoesNot) {
  WriteSetting(cfg::kVideoDir, folder_.string() + "/");
  // Both cameras show their second view, where only a box moves, along the band from 160 to 190,
  // at the same moments on both.
  for (const char* camera : {"Demo camera 1", "Demo camera 2"}) {
    WriteSetting(cfg::CrossbarSection(camera), cfg::kCrossbarInput, "1");
  }
  test::ServiceProcess service(test::FreePort());
  ASSERT_TRUE(service.listening());
  ServiceSession session(service.port());
  ASSERT_TRUE(session.Open());

  MotionCommandSettings settings;
  settings.detectionOff = false;
  settings.threshold = 10;
  settings.startRecording = true;
  settings.slot = 1;
  settings.areaText = "1|1|1|0|150|320|200";  // over the band
  Exchange(session, "M" + BuildMotionSettings(settings));
  settings.slot = 2;
  settings.areaText = "1|1|1|0|30|320|130";  // above it: the ball there stands still
  Exchange(session, "M" + BuildMotionSettings(settings));

  std::string motion;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        motion = Exchange(session, "", 200);
        return motion.size() == 8 && (motion[3] & 1);
      },
      test::kDeadline))
      << env_.appdata().read("Orvane/Orvane/orvane_server.log") << "levels "
      << int(uint8_t(motion[4])) << " " << int(uint8_t(motion[5]));
  EXPECT_EQ(motion[3] & 2, 0);
  EXPECT_GT(static_cast<uint8_t>(motion[4]), 10);
  EXPECT_LE(static_cast<uint8_t>(motion[5]), 10);

  // The service records on its own, without the panel asking for pictures.
  ASSERT_TRUE(test::WaitFor([&] { return MotionFileExists(); }));
  const std::string status = Exchange(session, "PS");
  ASSERT_GE(status.size(), 16u);
  EXPECT_EQ(status[3 + 8], '1') << "detection on";
  EXPECT_EQ(status[3 + 10], '1') << "motion recording";
}

}  // namespace
}  // namespace orvane
