/*
 * Tests the account service's admin tool in two layers: ParseCommandLine turns an argument vector
 * into a CommandLine or returns an error text, and RunAdminCommand carries out a parsed line
 * against a storage, a password hasher, two output streams and a callback that supplies the
 * password. The fixture opens a fresh SQLite database for each test and sends every command
 * through parsing and then running, capturing normal and error output separately so the tests can
 * compare exact text. The tests follow accounts and desktops from creation to removal, then check
 * that refused commands exit with 1, explain why on the error stream and leave the database as it
 * was.
 */
#include "admin_commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sqlite_account_storage.h"
#include "support/temp_dir.h"

namespace orvane::accountd {
namespace {

using Args = std::vector<std::string>;

// Each case pairs arguments with the expected start of the parser's error, and an empty
// expectation means the line must parse. Options may stand before or after the command, as "--db
// x.db list" shows.
TEST(AccountdCommandLine, FormsAndTheirMistakes) {
  const std::pair<Args, std::string> cases[] = {
      {{"add-account", "a@b.example", "--name", "Ann", "--password-stdin"}, ""},
      {{"--db", "x.db", "list"}, ""},
      {{"add-desktop", "a@b.example", "Home", "--description", "Hall", "--db", "x.db"}, ""},
      {{"serve", "--port", "0", "--listen", "0.0.0.0", "--host", "nas.lan", "--host", "10.0.0.5"},
       ""},
      {{"serve", "--cert", "c.pem", "--key", "k.pem"}, ""},
      {{}, "no command given"},
      {{"adduser", "a@b.example"}, "unknown command adduser"},
      {{"add-account"}, "add-account takes 1 argument, not 0"},
      {{"add-desktop", "a@b.example"}, "add-desktop takes 2 arguments, not 1"},
      {{"list", "extra"}, "list takes 0 arguments, not 1"},
      {{"list", "--name", "Ann"}, "--name is not an option of list"},
      {{"passwd", "a@b.example", "--verbose"}, "unknown option --verbose"},
      {{"list", "--db"}, "--db needs a value"},
      {{"serve", "--port", "65536"}, "--port needs a number from 0 to 65535"},
      {{"serve", "--port", "80x"}, "--port needs a number from 0 to 65535"},
      {{"serve", "--cert", "c.pem"}, "--cert and --key go together"},
      {{"serve", "--cert", "c", "--key", "k", "--host", "h"}, "--host names the hosts"},
  };
  for (const auto& [args, error] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    CommandLine line;
    std::string got = ParseCommandLine(args, line);
    if (error.empty()) {
      EXPECT_EQ(got, "");
    } else {
      // Only a prefix is compared, so a message may carry more text after the part under test.
      EXPECT_EQ(got.substr(0, error.size()), error);
    }
  }
  CommandLine line;
  ASSERT_EQ(
      ParseCommandLine({"serve", "--port", "0", "--host", "a", "--host", "b", "--db", "f"}, line),
      "");
  EXPECT_EQ(line.serve.port, 0);
  EXPECT_EQ(line.serve.listen, "127.0.0.1");
  EXPECT_EQ(line.hosts, (Args{"a", "b"}));
  EXPECT_EQ(line.database, "f");
  // --help after a command is not an error; it turns the command into "help".
  ASSERT_EQ(ParseCommandLine({"list", "--help"}, line), "");
  EXPECT_EQ(line.command, "help");
}

// The admin commands on a throw-away database, the password handed in by the test.
class AdminCommandsTest : public ::testing::Test {
 protected:
  // An ASSERT here ends the test when the database cannot be opened, since every test uses
  // storage_.
  void SetUp() override {
    std::string error;
    storage_ = SqliteAccountStorage::Open((dir_ / "accounts.db").string(), error);
    ASSERT_TRUE(storage_) << error;
  }

  // Parses and runs one command, expecting the parse to succeed. The password callback always
  // fills in the given password and reports success, so commands that ask for one never prompt.
  int Run(const Args& args, const std::string& password = "correct horse") {
    CommandLine line;
    std::string error = ParseCommandLine(args, line);
    EXPECT_EQ(error, "");
    // Emptying both streams makes each check see only this command's output, not that of earlier
    // Run calls.
    out_.str({});
    err_.str({});
    AdminContext context{*storage_, hasher_, out_, err_,
                         [&](const std::string&, std::string& p, std::string&) {
                           p = password;
                           return true;
                         }};
    return RunAdminCommand(line, context);
  }

  test::TempDir dir_;
  std::unique_ptr<SqliteAccountStorage> storage_;
  PasswordHasher hasher_{PasswordHasher::Minimal()};
  std::ostringstream out_, err_;
};

// Walks one database through adding, listing, binding, releasing, changing passwords and removing.
TEST_F(AdminCommandsTest, AccountsAndDesktopsFromAddToRemove) {
  ASSERT_EQ(Run({"add-account", "ann@home.example", "--name", "Ann"}), 0) << err_.str();
  AccountRecord ann;
  ASSERT_TRUE(storage_->FindAccount("ann@home.example", ann).ok());
  EXPECT_TRUE(hasher_.Verify(ann.passwordHash, "correct horse"));
  // The stored hash must verify the password without containing its plain text.
  EXPECT_EQ(ann.passwordHash.find("correct horse"), std::string::npos);
  EXPECT_TRUE(ann.activated);
  EXPECT_EQ(out_.str(), "Added the account ann@home.example (Ann), id " + ann.userUniqueId + "\n");
  ASSERT_EQ(Run({"add-account", "bob@home.example"}), 0);

  ASSERT_EQ(Run({"add-desktop", "ann@home.example", "Home"}), 0) << err_.str();
  ASSERT_EQ(Run({"add-desktop", "ANN@home.example", "Shop", "--description", "Corner shop"}), 0);
  std::vector<DesktopRecord> desktops;
  ASSERT_TRUE(storage_->ListDesktops(ann.userUniqueId, desktops).ok());
  ASSERT_EQ(desktops.size(), 2u);
  EXPECT_EQ(desktops[1].serverDescription, "Corner shop");
  // Without further options a new desktop gets product id "OVD" and is activated.
  EXPECT_EQ(desktops[1].productId, "OVD");
  EXPECT_TRUE(desktops[1].activated);
  DesktopRecord bound;
  // Binds Home to computer 77 with os id "0-AB" straight through storage, so that list has a bound
  // desktop to show.
  ASSERT_TRUE(
      storage_
          ->BindDesktop(ann.userUniqueId, desktops[0].serverId, {77, "0-AB"}, "OVD", "sig", bound)
          .ok());

  ASSERT_EQ(Run({"list"}), 0);
  AccountRecord bob;
  ASSERT_TRUE(storage_->FindAccount("bob@home.example", bob).ok());
  // Desktops are numbered 1 and 2 in the order added, and Bob, added without --name, is shown as
  // "bob", the part of his e-mail before the @.
  EXPECT_EQ(out_.str(), "ann@home.example (Ann), id " + ann.userUniqueId +
                            ", 2 desktops\n"
                            "  \"Home\", id " +
                            desktops[0].serverId +
                            ", number 1, active, bound to computer 77 (0-AB)\n"
                            "  \"Shop\", id " +
                            desktops[1].serverId +
                            ", number 2, active, free\n"
                            "bob@home.example (bob), id " +
                            bob.userUniqueId + ", 0 desktops\n");

  // The desktop name matches in any case: "home" frees "Home", and the reply names the computer it
  // was bound to.
  ASSERT_EQ(Run({"release-desktop", "ann@home.example", "home"}), 0);
  EXPECT_EQ(out_.str(), "Freed the desktop \"Home\" of ann@home.example from computer 77\n");
  // remove-desktop is given a desktop id here rather than a name.
  ASSERT_EQ(Run({"remove-desktop", "ann@home.example", desktops[1].serverId}), 0);
  ASSERT_EQ(Run({"passwd", "ann@home.example"}, "battery staple"), 0);
  ASSERT_TRUE(storage_->FindAccount("ann@home.example", ann).ok());
  EXPECT_TRUE(hasher_.Verify(ann.passwordHash, "battery staple"));
  ASSERT_EQ(Run({"remove-account", "bob@home.example"}), 0);
  ASSERT_EQ(Run({"list"}), 0);
  // One desktop is left, so the count reads "1 desktop", and Home is free after the release.
  EXPECT_EQ(out_.str(), "ann@home.example (Ann), id " + ann.userUniqueId +
                            ", 1 desktop\n"
                            "  \"Home\", id " +
                            desktops[0].serverId + ", number 1, active, free\n");
}

TEST_F(AdminCommandsTest, RefusalsSayWhyAndChangeNothing) {
  ASSERT_EQ(Run({"add-account", "ann@home.example"}), 0);
  ASSERT_EQ(Run({"add-desktop", "ann@home.example", "Home"}), 0);
  struct Case {
    Args args;
    std::string password;
    std::string error;
  };
  // The password matters only for commands that ask for one; each error is a part of the expected
  // message.
  const Case cases[] = {
      {{"add-account", "ann@HOME.example"}, "correct horse", "there is already an account"},
      {{"add-account", "ann@localhost"}, "correct horse", "not an e-mail address the panel"},
      {{"add-account", "cy@home.example"}, "short", "shorter than 8 characters"},
      {{"add-account", "cy@home.example"}, "        ", "empty or only blanks"},
      {{"add-account", "cy@home.example"}, std::string(257, 'x'), "longer than 256"},
      {{"add-account", "cy@home.example"}, "tab\there!", "control characters"},
      {{"add-account", "cy@home.example", "--name", "A\nB"}, "correct horse", "control"},
      {{"passwd", "ann@home.example"}, "short", "shorter than 8"},
      {{"passwd", "nobody@home.example"}, "correct horse", "there is no account"},
      {{"add-desktop", "ann@home.example", "HOME"}, "", "already has a desktop named HOME"},
      {{"add-desktop", "ann@home.example", "  "}, "", "the desktop name is empty"},
      {{"remove-desktop", "ann@home.example", "Attic"}, "", "has no desktop Attic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(Run(c.args, c.password), 1);
    EXPECT_NE(err_.str().find(c.error), std::string::npos) << err_.str();
    // A refusal writes nothing to the normal output.
    EXPECT_EQ(out_.str(), "");
  }
  // Multi-byte characters count once: 8 of them make a valid password.
  EXPECT_EQ(CheckNewPassword("ééééééé"), "the password is shorter than 8 characters");
  EXPECT_EQ(CheckNewPassword("éééééééé"), "");
  // Only Ann is left, still with her first password, so none of the refused commands stored
  // anything.
  std::vector<AccountRecord> accounts;
  ASSERT_TRUE(storage_->ListAccounts(accounts).ok());
  EXPECT_EQ(accounts.size(), 1u);
  EXPECT_TRUE(hasher_.Verify(accounts[0].passwordHash, "correct horse"));
}

}  // namespace
}  // namespace orvane::accountd
