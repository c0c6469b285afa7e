/*
 * Tests of the remembered account password when no keyring is set. It is kept in a file of the
 * user's configuration folder, with mode 0600 inside a folder of mode 0700, and never in the
 * shared settings. RememberPassword, LoadRememberedPassword and ForgetRememberedPassword return an
 * empty string on success. Further cases cover moving a value left in the shared settings into the
 * file, keeping that value when no user folder can be found, and refusing to read or write through
 * a symbolic link at the file's name. Every case runs in an isolated environment that InitFolders
 * prepares before any call.
 */
#include "account/remembered_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// lstat reports on the path itself, never a link's target. The mask keeps the permission, set-id
// and sticky bits, and a path that cannot be examined gives 0, so a missing file never matches
// 0600.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Without a keyring (none is set here, as in every test run without a session bus) the password
// lives in a file of the user's configuration folder.
class RememberedPasswordTest : public ::testing::Test {
 protected:
  // Members are built before the constructor body runs, so InitFolders already sees the isolated
  // environment.
  RememberedPasswordTest() { InitFolders(); }

  test::IsolatedEnvironment env_;
  // Declared after env_, so the path is computed from the environment's user folder; swapping the
  // two declarations would read env_ before it exists.
  const fs::path file_ = env_.user().path() / "config" / "orvane" / "account_password";
};

TEST_F(RememberedPasswordTest, AFileOnlyTheUserCanReadHoldsThePassword) {
  EXPECT_EQ(RememberedPasswordFile(), file_.string());
  EXPECT_EQ(LoadRememberedPassword(), "");

  // Spaces at both ends, non-ASCII bytes, a newline and a backslash must all come back byte for
  // byte. Each overwrite must also keep both modes.
  for (const std::string password : {"first", " pass word ", "p\xC3\xA4ss\n\\word"}) {
    EXPECT_EQ(RememberPassword(password), "");
    EXPECT_EQ(LoadRememberedPassword(), password);
    EXPECT_EQ(ModeOf(file_), 0600u);
    EXPECT_EQ(ModeOf(file_.parent_path()), 0700u);
  }
  EXPECT_EQ(ReadSetting(cfg::kAccountPassword), "") << "nothing of it in the shared settings";

  EXPECT_EQ(ForgetRememberedPassword(), "");
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(LoadRememberedPassword(), "");
  // A second forget, with no file left, still returns success.
  EXPECT_EQ(ForgetRememberedPassword(), "") << "nothing to forget is no failure";

  EXPECT_EQ(RememberPassword("again"), "");
  // An empty password removes the file instead of storing an empty value.
  EXPECT_EQ(RememberPassword(""), "") << "an empty password forgets";
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RememberedPasswordTest, APasswordInTheSharedSettingsIsMovedOnce) {
  // The old setting holds the password in the form EncodeStoredSecret gives. Loading it decodes
  // the value, writes it to the file and clears the setting, while the separate choice to remember
  // stays set.
  ASSERT_EQ(WriteSetting(cfg::kAccountPassword, EncodeStoredSecret("old one")), "");
  ASSERT_EQ(WriteSetting(cfg::kSaveAccountPassword, true), "");
  EXPECT_EQ(LoadRememberedPassword(), "old one");
  EXPECT_EQ(ReadSetting(cfg::kAccountPassword), "");
  EXPECT_TRUE(ReadSetting(cfg::kSaveAccountPassword)) << "the choice to remember stays";
  EXPECT_EQ(ModeOf(file_), 0600u);
  // This load reads from the file, since the setting is now empty.
  EXPECT_EQ(LoadRememberedPassword(), "old one");

  // A value an older version writes later replaces the one remembered.
  ASSERT_EQ(WriteSetting(cfg::kAccountPassword, EncodeStoredSecret("older again")), "");
  // Each load checks the setting again, so a value found there replaces the file's and is cleared
  // once more.
  EXPECT_EQ(LoadRememberedPassword(), "older again");
  EXPECT_EQ(ReadSetting(cfg::kAccountPassword), "");
}

TEST_F(RememberedPasswordTest, WithoutAFolderOfTheUserTheSharedValueIsKept) {
  ASSERT_EQ(WriteSetting(cfg::kAccountPassword, EncodeStoredSecret("old one")), "");
  // HOME is saved so it can be put back for later cases. Without HOME or XDG_CONFIG_HOME there is
  // no configuration folder, so there is no file path.
  const char* home = getenv("HOME");
  const std::string savedHome = home ? home : "";
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RememberedPasswordFile(), "");
  // The shared value is still returned and left in place, because it has nowhere to go.
  EXPECT_EQ(LoadRememberedPassword(), "old one");
  EXPECT_NE(ReadSetting(cfg::kAccountPassword), "") << "not lost while it cannot be moved";
  // With no file path, storing fails with error text.
  EXPECT_NE(RememberPassword("new"), "");
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(RememberedPasswordTest, WhatOthersPutAtTheFilesNameIsNeitherReadNorWrittenThrough) {
  test::TempDir elsewhere;
  elsewhere.write("target", "someone else's password");
  ASSERT_EQ(RememberPassword("mine"), "");
  fs::remove(file_);
  // The real file is swapped for a link to a file outside the configuration folder.
  fs::create_symlink(elsewhere / "target", file_);
  EXPECT_EQ(LoadRememberedPassword(), "") << "a link is not followed";
  // Storing replaces the link with a regular file instead of writing into its target, so the other
  // file is untouched.
  EXPECT_EQ(RememberPassword("mine"), "");
  EXPECT_EQ(elsewhere.read("target"), "someone else's password");
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_EQ(LoadRememberedPassword(), "mine");
  // Forgetting removes the file at the name; the outside file stays as it was.
  EXPECT_EQ(ForgetRememberedPassword(), "");
  EXPECT_EQ(elsewhere.read("target"), "someone else's password");
}

}  // namespace
}  // namespace orvane
