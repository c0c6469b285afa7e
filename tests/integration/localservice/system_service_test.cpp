// The service as a system service: run as a user of its own whose group shares the data folder,
// it lets in the members of that group and no one else, shows its window to them in the system
// runtime folder, and ends to be started again when one of them asks it to restart. Runs as root
// (throw-away accounts, setpriv); skipped otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/product.h"
#include "base/window_messages.h"
#include "platform/window_registry.h"
#include "servicelink/command_catalogue.h"
#include "support/orvanectl_runner.h"
#include "support/service_process.h"
#include "support/system_accounts.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class SystemServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: it makes throw-away users and groups";
    if (test::RunCommand({"setpriv", "--version"}).exitCode != 0)
      GTEST_SKIP() << "setpriv is missing";
    const std::string tag = std::to_string(getpid() % 100000);
    accounts_ = std::make_unique<test::SystemAccounts>("orvt" + tag);
    service_ = "orvs" + tag;
    member_ = "orvm" + tag;
    outsider_ = "orvo" + tag;
    ASSERT_TRUE(accounts_->ready() && accounts_->AddUser(service_, Tie::kPrimary) &&
                accounts_->AddUser(member_, Tie::kMember) &&
                accounts_->AddUser(outsider_, Tie::kNone))
        << "cannot make the test's accounts";
    const gid_t group = accounts_->groupId();
    const uid_t serviceUser = test::SystemAccounts::UserId(service_);

    // Laid out as the package and the unit do: the programs where everyone may run them, the data
    // folder root:group 2775, the runtime folder service:group 0750.
    fs::permissions(dir_.path(), fs::perms(0755));
    fs::create_directories(dir_ / "programs");
    for (const char* program : {"orvane_server", "orvanectl"}) {
      fs::copy_file(fs::path(ORVANE_BINARY_DIR) / "bin" / program, dir_ / "programs" / program);
    }
    const fs::path data = dir_ / "appdata/Orvane/Orvane";
    fs::create_directories(data);
    ASSERT_EQ(chown(data.c_str(), 0, group), 0);
    ASSERT_EQ(chmod(data.c_str(), 02775), 0);
    ASSERT_EQ(mkdir((dir_ / "run").c_str(), 0750), 0);
    ASSERT_EQ(chown((dir_ / "run").c_str(), serviceUser, group), 0);
    setenv("ORVANE_COMMON_APPDATA", (dir_ / "appdata").c_str(), 1);
    setenv("ORVANE_SYSTEM_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  }
  void TearDown() override { unsetenv("ORVANE_SYSTEM_RUNTIME_DIR"); }

  std::vector<std::string> ServiceCommand() const {
    return {"setpriv",
            "--reuid=" + service_,
            "--regid=" + accounts_->group(),
            "--clear-groups",
            "--",
            (dir_ / "programs/orvane_server").string(),
            "--system"};
  }
  test::ProgramResult Orvanectl(const std::string& user, uint16_t port,
                                std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {(dir_ / "programs/orvanectl").string(), "--port", std::to_string(port)});
    return test::RunCommand(test::SystemAccounts::As(user, arguments));
  }
  // What keeps `user` from connecting to the service's window socket as a panel finding it
  // does: empty when it connects.
  std::string WindowRefusal(const std::string& user, const std::string& socket) const {
    const auto result = test::RunCommand(test::SystemAccounts::As(
        user,
        {"/usr/bin/python3", "-c",
         "import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])", socket}));
    return result.exitCode == 0 ? std::string() : result.err + " ";
  }

  using Tie = test::SystemAccounts::Tie;
  test::TempDir dir_;
  std::unique_ptr<test::SystemAccounts> accounts_;
  std::string service_, member_, outsider_;
};

TEST_F(SystemServiceTest, MembersOfTheGroupAreServedAndMayRestartItOthersAreRefused) {
  const uint16_t port = test::FreePort();
  test::SupervisedService supervised(port, ServiceCommand());
  ASSERT_TRUE(test::WaitFor([&] { return test::CanConnect(port); }));
  std::optional<WindowInfo> window;
  ASSERT_TRUE(test::WaitFor([&] {
    window = FindWindow(kServiceWindowClass, {}, WindowScope::kSystem);
    return window.has_value();
  })) << "no service window in the system runtime folder";
  EXPECT_FALSE(WindowExists(kServiceWindowClass, WindowScope::kUser));

  // The service's own user, a member of its group: served; another user: refused, and logged.
  EXPECT_EQ(Orvanectl(member_, port, {"status"}).exitCode, 0);
  EXPECT_EQ(Orvanectl(service_, port, {"status"}).exitCode, 0);
  EXPECT_EQ(Orvanectl(outsider_, port, {"status"}).exitCode, 2);
  EXPECT_NE(dir_.read("appdata/Orvane/Orvane/orvane_server.log")
                .find("refused: it comes from user " +
                      std::to_string(test::SystemAccounts::UserId(outsider_))),
            std::string::npos);
  EXPECT_EQ(WindowRefusal(member_, window->socketPath), "");
  EXPECT_NE(WindowRefusal(outsider_, window->socketPath).find("PermissionError"),
            std::string::npos);

  // A close request through the window is not the members' to make: the system stops it.
  ASSERT_TRUE(PostWindowMessage(*window, WM_CLOSE, 0, 0));
  const auto restart = Orvanectl(member_, port, {"send", std::string(cmd::kRestartService)});
  EXPECT_EQ(restart.exitCode, 0) << restart.err;
  EXPECT_NE(restart.out.find("PZ 1"), std::string::npos) << restart.out;
  ASSERT_TRUE(test::WaitFor([&] { return supervised.runs() == 2; }));
  EXPECT_EQ(supervised.exits(), std::vector<int>{75}) << "ended to be started again";
  ASSERT_TRUE(test::WaitFor([&] {
    const auto next = FindWindow(kServiceWindowClass, {}, WindowScope::kSystem);
    return next && next->pid != window->pid;
  }));
  EXPECT_TRUE(test::WaitFor([&] { return Orvanectl(member_, port, {"status"}).exitCode == 0; }));
}

// A service a panel started has nobody to start it again: it refuses to restart and runs on.
TEST(UserService, RefusesToRestart) {
  test::IsolatedEnvironment env;
  test::ServiceProcess service(test::FreePort());
  ASSERT_TRUE(service.listening());
  const auto reply =
      test::RunOrvanectlOn(service.port(), {"send", std::string(cmd::kRestartService)});
  EXPECT_NE(reply.out.find("PZ 0"), std::string::npos) << reply.out << reply.err;
  EXPECT_EQ(test::RunOrvanectlOn(service.port(), {"status"}).exitCode, 0);
}

}  // namespace
}  // namespace orvane
