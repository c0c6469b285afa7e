#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/account_service.h"
#include "support/port_announcing_process.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Without --db the account service keeps its database, key and certificate in a folder of its own
// in the user's data folder, for that user only: never in the shared data folder, where the
// members of its group could swap them.
TEST(AccountServiceFolder, DatabaseKeyAndCertificateLiveInAFolderOfTheirOwn) {
  IsolatedEnvironment env;
  const fs::path own = env.user() / "data" / "orvane_accountd";
  ProgramResult added =
      RunProgram(AccountService::Program(), {"add-account", "me@home.example", "--password-stdin"},
                 {}, std::string("a password\n"));
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(ModeOf(own), 0700u);
  EXPECT_EQ(ModeOf(own / "orvane_accounts.db"), 0600u);
  EXPECT_TRUE(fs::is_empty(env.dataFolder()));

  PortAnnouncingProcess service(AccountService::Program(), {"serve", "--port", "0"},
                                (env.user() / "serve.log").string());
  ASSERT_GT(service.port(), 0) << env.user().read("serve.log");
  EXPECT_NE(service.output().find("Made the certificate " + (own / "orvane_accountd.pem").string()),
            std::string::npos)
      << service.output();
  EXPECT_EQ(ModeOf(own / "orvane_accountd.key"), 0600u);
  EXPECT_EQ(service.Stop(), 0);
  EXPECT_TRUE(fs::is_empty(env.dataFolder()));

  // A link put at a database's name is refused, not followed.
  env.user().write("home/.bashrc", "# shell start\n");
  const fs::path link = env.user() / "accounts.db";
  ASSERT_EQ(symlink((env.user() / "home" / ".bashrc").c_str(), link.c_str()), 0);
  const ProgramResult listed =
      RunProgram(AccountService::Program(), {"list", "--db", link.string()});
  EXPECT_NE(listed.exitCode, 0);
  EXPECT_NE(listed.err.find("cannot use " + link.string()), std::string::npos) << listed.err;
  EXPECT_EQ(env.user().read("home/.bashrc"), "# shell start\n");
}

}  // namespace
}  // namespace orvane::test
