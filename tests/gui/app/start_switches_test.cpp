/*
 * Checks that RegisterAutostart reports a failed write in a single critical message box, which
 * names the autostart path and ends with the text app_4, and that UnregisterAutostart shows
 * nothing when there is nothing to remove.
 */
#include "app/gui/start_switches.h"

#include <gtest/gtest.h>

#include "base/l10n.h"
#include "platform/autostart.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

TEST(StartSwitchesTest, AutostartWriteFailureIsShownWithTheReason) {
  test::IsolatedEnvironment env;
  test::TempDir config;
  // A plain file named autostart takes the place where a folder is needed, so the write fails.
  config.write("autostart", "a file where the folder should be");
  setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
  MessageBoxes::SetTestMode(true);
  MessageBoxes::ClearTestState();

  EXPECT_FALSE(RegisterAutostart());
  ASSERT_EQ(MessageBoxes::History().size(), 1u);
  const auto& box = MessageBoxes::History()[0];
  EXPECT_EQ(box.title.toStdString(), Text("app_5"));
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  std::string text = box.text.toStdString();
  EXPECT_NE(text.find("autostart"), std::string::npos) << text;
  // The reason ends with a full stop, then a carriage return, then the localized text app_4.
  EXPECT_TRUE(text.ends_with(".\r" + Text("app_4"))) << text;

  // Nothing is said when there is nothing to remove.
  UnregisterAutostart();
  EXPECT_EQ(MessageBoxes::History().size(), 1u);

  MessageBoxes::SetTestMode(false);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace orvane
