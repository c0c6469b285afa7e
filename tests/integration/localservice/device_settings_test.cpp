/*
 * Runs a real service process and checks a camera's brightness. The stored value is reported over
 * the session and is in force from start, and changing it shifts the mean of the next live
 * picture. Exchange sends one command and returns its reply. NextPictureMean reads picture replies
 * and averages every byte of all the decoded tiles.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/settings.h"
#include "servicelink/device_settings_text.h"
#include "servicelink/service_session.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"

namespace orvane {
namespace {

class DeviceSettingsServiceTest : public ::testing::Test {
 protected:
  DeviceSettingsServiceTest() { InitFolders(); }

  std::string Exchange(ServiceSession& session, const std::string& command, uint8_t type = 0) {
    std::string reply;
    EXPECT_TRUE(session.Execute(command, reply, type)) << command;
    return reply;
  }

  // The mean of all channels of the next whole live picture.
  double NextPictureMean(ServiceSession& session) {
    test::PictureReader reader;
    uint8_t type = 1;
    std::string reply;
    EXPECT_TRUE(session.Execute("", reply, type));
    reader.Read(reply);
    // Execute takes the type both ways: each read asks with 0, and reading goes on while the reply
    // comes back typed 1, capped at 20 more replies so an endless stream cannot hang the test.
    for (int parts = 0; type == 1 && parts < 20; ++parts) {
      type = 0;
      EXPECT_TRUE(session.Execute("", reply, type));
      reader.Read(reply);
    }
    double sum = 0;
    size_t count = 0;
    for (const auto& tile : reader.tiles) {
      for (const uint8_t v : tile.rgb) sum += v;
      count += tile.rgb.size();
    }
    EXPECT_GT(count, 0u);
    // With no tile bytes the expectation fails and 0 is returned instead of dividing by zero.
    return count ? sum / static_cast<double>(count) : 0;
  }

  test::IsolatedEnvironment env_;
};

TEST_F(DeviceSettingsServiceTest, BrightnessChangesTheNextPictureAndStoredValuesApplyAtStart) {
  // Written before the service starts, so 220 must already apply to its first picture.
  WriteSetting("Camera|Demo camera 1", "0", "0220");
  test::ServiceProcess service(test::FreePort());
  ASSERT_TRUE(service.listening());
  ServiceSession session(service.port());
  ASSERT_TRUE(session.Open());

  const std::string reply = Exchange(session, "PNl0");
  ASSERT_EQ(reply.substr(0, 3), "PN ");
  const auto settings = ParseDeviceSettings(reply.substr(3));
  ASSERT_TRUE(settings);
  ASSERT_FALSE(settings->properties.empty());
  EXPECT_EQ(settings->properties[0].name, "Brightness");
  EXPECT_EQ(settings->properties[0].value, 220);

  Exchange(session, "S 0 0 320 240 320 240 1");
  const double stored = NextPictureMean(session);
  Exchange(session, "PNs0|0|128|0");
  const double normal = NextPictureMean(session);
  // The margins of 25 on the 0–255 byte scale keep small differences between pictures from
  // deciding the result.
  EXPECT_LT(normal, stored - 25);
  Exchange(session, "PNs0|0|220|0");
  EXPECT_GT(NextPictureMean(session), normal + 25);
  Exchange(session, "PNd0");
  EXPECT_LT(NextPictureMean(session), stored - 25);
}

}  // namespace
}  // namespace orvane
