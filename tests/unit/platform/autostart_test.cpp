/*
 * Tests for the logon autostart entry, a desktop-entry file that `WriteAutostart`,
 * `ReadAutostart`, `ReadAutostartEntry` and `RemoveAutostart` share at `AutostartFilePath()`. The
 * fixture points the config folder at a fresh temporary directory, so each test starts with no
 * entry. The tests check that a second write replaces the first, that executable paths are escaped
 * in the `Exec` line and unescaped on reading, that removal reports whether anything existed, and
 * that missing, present and unreadable entries are told apart.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace orvane {
namespace {

// Points XDG_CONFIG_HOME at a fresh folder for one test.
class AutostartTest : public ::testing::Test {
 protected:
  // The overwrite flag 1 replaces any inherited value; TearDown unsets the variable and does not
  // restore an earlier one.
  void SetUp() override { setenv("XDG_CONFIG_HOME", config_.str().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  test::TempDir config_;
};

TEST_F(AutostartTest, WritingTwiceLeavesOneEntryThatRunsUsAtLogon) {
  EXPECT_EQ(AutostartFilePath(), (config_ / "autostart/orvane.desktop").string());
  EXPECT_EQ(ReadAutostart(), "");
  ASSERT_EQ(WriteAutostart("/opt/old place/orvane"), "");
  ASSERT_EQ(WriteAutostart("/opt/orvane/orvane"), "");
  // Reading gives the command from the `Exec` line: the quoted executable followed by /OSRUN.
  EXPECT_EQ(ReadAutostart(), "\"/opt/orvane/orvane\" /OSRUN");
  std::string file = config_.read("autostart/orvane.desktop");
  EXPECT_NE(file.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(file.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(file.find("\nExec=\"/opt/orvane/orvane\" /OSRUN\n"), std::string::npos);
  // No trace of the first path remains, so a write replaces the file rather than adding to it.
  EXPECT_EQ(file.find("old place"), std::string::npos);
  // Exactly one file in the folder means no leftover entry or extra file is left beside it.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(config_ / "autostart")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(AutostartTest, PathsWithSpecialCharactersAreEscapedForTheLauncher) {
  struct Case {
    std::string executable;
    std::string execLine;
    std::string command;
  };
  // `execLine` is the raw text in the file and `command` is what reading returns. For "/100%/o",
  // the % is doubled in the file but single in the command. A `$` gets two backslashes in the file
  // and one in the command.
  const Case cases[] = {
      {"/a b/orvane", R"(Exec="/a b/orvane" /OSRUN)", R"("/a b/orvane" /OSRUN)"},
      {"/a$HOME/o", R"(Exec="/a\\$HOME/o" /OSRUN)", R"("/a\$HOME/o" /OSRUN)"},
      {"/100%/o", R"(Exec="/100%%/o" /OSRUN)", R"("/100%/o" /OSRUN)"},
      {R"(/q"\/o)", R"(Exec="/q\\"\\\\/o" /OSRUN)", R"("/q\"\\/o" /OSRUN)"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(WriteAutostart(c.executable), "");
    EXPECT_NE(config_.read("autostart/orvane.desktop").find("\n" + c.execLine + "\n"),
              std::string::npos)
        << c.executable;
    EXPECT_EQ(ReadAutostart(), c.command);
    // `AutostartCommand` computes the same string without touching the file.
    EXPECT_EQ(AutostartCommand(c.executable), c.command);
  }
}

TEST_F(AutostartTest, RemoveDeletesOnlyWhatExists) {
  // Removal reports true only when there was a file to delete.
  EXPECT_FALSE(RemoveAutostart());
  ASSERT_EQ(WriteAutostart("/opt/orvane/orvane"), "");
  EXPECT_TRUE(RemoveAutostart());
  EXPECT_EQ(ReadAutostart(), "");
  EXPECT_FALSE(RemoveAutostart());
}

TEST_F(AutostartTest, UnwritableFolderGivesAnErrorAndNoEntry) {
  // A plain file named autostart stands where the folder must be created.
  config_.write("autostart", "a file where the folder should be");
  EXPECT_NE(WriteAutostart("/opt/orvane/orvane"), "");
  EXPECT_EQ(ReadAutostart(), "");
}

// An entry that is not there is "off"; one that is there but cannot be read is neither, and says
// why. Each case builds what stands at the entry's place.
TEST_F(AutostartTest, AnUnreadableEntryIsToldApartFromAMissingOne) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    void (*make)(const test::TempDir& config);
    AutostartEntry::State state;
    const char* command;
  } cases[] = {
      {"no folder", [](const test::TempDir&) {}, AutostartEntry::kAbsent, ""},
      {"no entry", [](const test::TempDir& c) { fs::create_directories(c / "autostart"); },
       AutostartEntry::kAbsent, ""},
      {"ours", [](const test::TempDir&) { ASSERT_EQ(WriteAutostart("/opt/orvane/orvane"), ""); },
       AutostartEntry::kPresent, "\"/opt/orvane/orvane\" /OSRUN"},
      {"no Exec line",
       [](const test::TempDir& c) { c.write("autostart/orvane.desktop", "[Desktop Entry]\n"); },
       AutostartEntry::kPresent, ""},
      {"a folder in its place",
       [](const test::TempDir& c) { fs::create_directories(c / "autostart/orvane.desktop"); },
       AutostartEntry::kUnreadable, ""},
      {"a file in place of the folder",
       [](const test::TempDir& c) { c.write("autostart", "not a folder"); },
       AutostartEntry::kUnreadable, ""},
      {"larger than an entry",
       [](const test::TempDir& c) {
         // A valid `Exec` line does not help: at 70000 bytes the file counts as unreadable.
         c.write("autostart/orvane.desktop", "[Desktop Entry]\nExec=x\n" + std::string(70000, '#'));
       },
       AutostartEntry::kUnreadable, ""},
      {"a link",
       [](const test::TempDir& c) {
         c.write("elsewhere.desktop", "[Desktop Entry]\nExec=x\n");
         fs::create_directories(c / "autostart");
         // A link to a real file is followed, and its `Exec` value is returned.
         fs::create_symlink(c / "elsewhere.desktop", c / "autostart/orvane.desktop");
       },
       AutostartEntry::kPresent, "x"},
      {"a dangling link",
       [](const test::TempDir& c) {
         fs::create_directories(c / "autostart");
         // A link to nothing counts as absent, not unreadable.
         fs::create_symlink(c / "nowhere.desktop", c / "autostart/orvane.desktop");
       },
       AutostartEntry::kAbsent, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the folder first keeps each case from building on the one before.
    fs::remove_all(config_ / "autostart");
    c.make(config_);
    const AutostartEntry entry = ReadAutostartEntry();
    EXPECT_EQ(entry.state, c.state);
    EXPECT_EQ(entry.command, c.command);
    // The error text is set exactly when the state is kUnreadable.
    EXPECT_EQ(entry.error.empty(), c.state != AutostartEntry::kUnreadable) << entry.error;
    // `ReadAutostart` returns an empty string for both absent and unreadable entries.
    EXPECT_EQ(ReadAutostart(), c.command);
  }

  // Without HOME and XDG_CONFIG_HOME there is no place to look.
  unsetenv("XDG_CONFIG_HOME");
  // HOME is saved so it can be restored; if it was unset, it comes back as an empty string.
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("HOME");
  EXPECT_EQ(ReadAutostartEntry().state, AutostartEntry::kUnreadable);
  setenv("HOME", home.c_str(), 1);
}

TEST_F(AutostartTest, FallsBackToTheHomeConfigFolder) {
  unsetenv("XDG_CONFIG_HOME");
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", config_.str().c_str(), 1);
  EXPECT_EQ(AutostartFilePath(), (config_ / ".config/autostart/orvane.desktop").string());
  // A relative XDG_CONFIG_HOME is ignored, and the path falls back to HOME/.config.
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  EXPECT_EQ(AutostartFilePath(), (config_ / ".config/autostart/orvane.desktop").string());
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace orvane
