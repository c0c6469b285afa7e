// The remembered account password with the real keyring client: no session bus, a bus without a
// keyring, GNOME's keyring daemon on a bus of the test's own, and that daemon stopped mid-way.
#include "account/gui/secret_service_keyring.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "account/remembered_password.h"
#include "base/settings.h"
#include "support/secret_service.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

using Answer = Keyring::Answer;

class SecretServiceKeyringTest : public ::testing::Test {
 protected:
  SecretServiceKeyringTest() {
    InitFolders();
    UseKeyring(&keyring_);
  }
  ~SecretServiceKeyringTest() override { UseKeyring(nullptr); }

  std::string InKeyring() {
    std::string secret;
    return keyring_.Read("account password", secret) == Answer::kDone ? secret : "(none)";
  }
  mode_t FileMode() const {
    struct stat st {};
    return lstat(file_.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  // The steps of the test below, on a bus of its own.
  void OnAPrivateBus(test::PrivateSecretService& bus) {
    // A bus on which no keyring runs.
    EXPECT_EQ(RememberPassword("before the keyring"), "");
    EXPECT_EQ(FileMode(), 0600u);

    ASSERT_TRUE(bus.StartKeyring());
    // The value left in the file is the newest: it wins over an empty keyring.
    EXPECT_EQ(LoadRememberedPassword(), "before the keyring");
    EXPECT_EQ(RememberPassword("in the keyring"), "");
    EXPECT_FALSE(fs::exists(file_)) << "the keyring's value is the only one";
    EXPECT_EQ(InKeyring(), "in the keyring");
    EXPECT_EQ(LoadRememberedPassword(), "in the keyring");

    // An older version's value moves into the keyring and leaves the shared settings.
    ASSERT_EQ(WriteSetting(cfg::kAccountPassword, EncodeStoredSecret("p\xC3\xA4ss word")), "");
    EXPECT_EQ(LoadRememberedPassword(), "p\xC3\xA4ss word");
    EXPECT_EQ(ReadSetting(cfg::kAccountPassword), "");
    EXPECT_EQ(InKeyring(), "p\xC3\xA4ss word");
    EXPECT_FALSE(fs::exists(file_));

    // A keyring that stops answering: the password goes to the file without waiting for it, and
    // the keyring is not asked again, even once it answers.
    bus.PauseKeyring(true);
    EXPECT_EQ(RememberPassword("while it hangs"), "");
    EXPECT_EQ(FileMode(), 0600u);
    EXPECT_EQ(LoadRememberedPassword(), "while it hangs");
    bus.PauseKeyring(false);
    EXPECT_EQ(RememberPassword("after it hung"), "");
    EXPECT_EQ(FileMode(), 0600u);
    // The request it was given still lands there late; the file stays the newest.
    SecretServiceKeyring nextRun;
    EXPECT_TRUE(test::WaitFor([&] {
      std::string secret;
      return nextRun.Read("account password", secret) == Answer::kDone &&
             secret == "while it hangs";
    }));
    EXPECT_EQ(LoadRememberedPassword(), "after it hung");

    // The program's next run uses the keyring again.
    UseKeyring(&nextRun);
    EXPECT_EQ(LoadRememberedPassword(), "after it hung");
    EXPECT_EQ(RememberPassword("answering again"), "");
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(LoadRememberedPassword(), "answering again");
    EXPECT_EQ(ForgetRememberedPassword(), "");
    std::string secret;
    EXPECT_EQ(nextRun.Read("account password", secret), Answer::kNotFound);
    EXPECT_EQ(LoadRememberedPassword(), "");
  }

  test::IsolatedEnvironment env_;  // no session bus
  // A keyring that does not answer within this is given up for the file.
  SecretServiceKeyring keyring_{std::chrono::milliseconds(500)};
  const fs::path file_ = env_.user().path() / "config" / "orvane" / "account_password";
};

TEST_F(SecretServiceKeyringTest, WithoutASessionBusThePasswordGoesToTheFile) {
  std::string secret;
  EXPECT_EQ(keyring_.Read("account password", secret), Answer::kUnavailable);
  EXPECT_EQ(keyring_.Write("account password", "x"), Answer::kUnavailable);

  ASSERT_EQ(WriteSetting(cfg::kAccountPassword, EncodeStoredSecret("from the settings")), "");
  EXPECT_EQ(LoadRememberedPassword(), "from the settings");
  EXPECT_EQ(ReadSetting(cfg::kAccountPassword), "");
  EXPECT_EQ(FileMode(), 0600u);
  EXPECT_EQ(RememberPassword("typed"), "");
  EXPECT_EQ(LoadRememberedPassword(), "typed");
  EXPECT_EQ(ForgetRememberedPassword(), "");
  EXPECT_FALSE(fs::exists(file_));
}

// With a session bus of its own: run in a process of its own (see PrivateSecretService).
TEST_F(SecretServiceKeyringTest, TheKeyringHoldsThePasswordWhenOneAnswers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          test::PrivateSecretService bus;
          setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
          EXPECT_TRUE(bus.started());
          if (bus.started()) OnAPrivateBus(bus);
        }
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane
