#include "cameras/camera_names.h"

#include <gtest/gtest.h>

#include "base/l10n.h"
#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

class CameraNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ResetL10n();
  }
  test::IsolatedEnvironment env_;
};

// The names the service gives are shown in the panel's language where the panel knows them, and
// as they are otherwise.
TEST_F(CameraNamesTest, ServiceNamesAreShownInThePanelsLanguage) {
  struct Case {
    const char* language;
    const char* networkCamera;
    const char* brightness;
    const char* mainView;
  };
  const Case cases[] = {
      {"English", "Network camera #3", "Brightness", "Main view"},
      {"German", "Netzwerkkamera 3", "Helligkeit", "Hauptansicht"},
      {"Russian", "Сетевая камера 3", "Яркость", "Основной вид"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    std::string error;
    ASSERT_TRUE(ChooseProgramLanguage(c.language, error));
    EXPECT_EQ(ShownCameraName("Network camera #3"), c.networkCamera);
    EXPECT_EQ(ShownPropertyName("Brightness"), c.brightness);
    EXPECT_EQ(ShownPropertyName("BRIGHTNESS"), c.brightness);
    EXPECT_EQ(ShownPropertyName("Main view"), c.mainView);
    // Names the panel does not know stay as the service gave them.
    EXPECT_EQ(ShownCameraName("Demo camera 1"), "Demo camera 1");
    EXPECT_EQ(ShownCameraName("Network camera"), "Network camera");
    EXPECT_EQ(ShownCameraName("network camera #2"), "network camera #2");
    EXPECT_EQ(ShownPropertyName("Privacy"), "Privacy");
  }
}

}  // namespace
}  // namespace orvane
