/*
 * Drives the real panel program end to end against the running account service of the base
 * fixture. The test first signs in and binds the first desktop through the dialog logic, then
 * launches the panel hidden, with its config folder, Qt platform and local service port redirected
 * through environment variables. It waits for the panel's log to show it passed the registration
 * check and for the local service's log to show a session opened. Then it asks that service for
 * its status over the same port. SetUp runs after the base fixture has started the account
 * service, and TearDown stops the panel's local service before the panel.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "base/product.h"
#include "integration/accountd/panel_steps.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "support/loopback_socket.h"
#include "support/orvanectl_runner.h"

namespace orvane::test {
namespace {

class PanelOnLineTest : public AccountServiceTest {
 protected:
  void SetUp() override {
    AccountServiceTest::SetUp();
    // Gives the panel a throwaway config folder, so it neither reads nor writes the user's real
    // one.
    setenv("XDG_CONFIG_HOME", config_.str().c_str(), 1);
    // Lets the panel make its Qt windows without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // port_ was taken from FreePort when the fixture was built, so it is ready here; the status
    // request below uses the same port.
    setenv("ORVANE_SERVICE_PORT", std::to_string(port_).c_str(), 1);
  }
  void TearDown() override {
    // The local service that the panel launched, then the panel.
    if (auto service = FindWindow(kServiceWindowClass)) kill(service->pid, SIGKILL);
    panel_.Terminate();
    unsetenv("ORVANE_SERVICE_PORT");
    unsetenv("XDG_CONFIG_HOME");
    AccountServiceTest::TearDown();
  }

  static std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that does not exist yet gives an empty string, which the
    // polling below simply retries.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string DataFile(const std::string& name) const {
    return FileText(environment_.dataFolder() / name);
  }
  std::string PanelLog() const { return FileText(environment_.panelLog()); }

  TempDir config_;
  uint16_t port_ = FreePort();
  ChildProcess panel_;
};

TEST_F(PanelOnLineTest, RealPanelChecksTheAccountAndComesOnLineWithTheLocalService) {
  // Signed in and bound once, as the dialogs do...
  WebServiceState webService(ReadSetting(cfg::kRegService));
  ASSERT_EQ(SignIn(webService), SignIn::kShowDesktopList);
  // Expects the same outcome that a bind answered with 200 gets in the sign-in tests.
  ASSERT_EQ(BindFirstDesktop(webService).outcome, 6);

  // ... then the real panel starts as it does after the binding.
  std::string error;
  ASSERT_TRUE(
      ChildProcess::Launch(ORVANE_BINARY_DIR "/bin/orvane", {}, LaunchMode::kHidden, panel_, error))
      << error;
  // The log text must match the panel's message exactly; 60 s leaves room for the panel's
  // start-up.
  EXPECT_TRUE(WaitFor(
      [&] {
        return PanelLog().find("Check Registration Dialog - Server is attached. Run main form") !=
               std::string::npos;
      },
      std::chrono::seconds(60)))
      << PanelLog();
  // It launched the local service and opened its session; the service is on line.
  EXPECT_TRUE(
      WaitFor([&] { return DataFile("orvane_server.log").find(" opened") != std::string::npos; },
              std::chrono::seconds(60)))
      << DataFile("orvane_server.log");
  // Reaching the service on port_ shows that it listens where ORVANE_SERVICE_PORT told it to.
  OrvanectlResult status = RunOrvanectlOn(port_, {"status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_NE(status.out.find("online: on\n"), std::string::npos) << status.out;
  EXPECT_TRUE(panel_.IsRunning());
  EXPECT_NE(service_.log().find("GET /gateway/api/account/"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
