// The account service address set in the connection settings, tested against the real
// orvane_accountd: the test of the address, its saving, and the sign-in that follows.

#include <gtest/gtest.h>

#include "account/account_dialog.h"
#include "integration/accountd/panel_steps.h"
#include "options/account_service_probe.h"
#include "options/connection_options.h"
#include "support/loopback_socket.h"

namespace orvane::test {
namespace {

using ConnectionSettingsTest = AccountServiceTest;

// The fingerprint serve printed at its start.
std::string PrintedFingerprint(const std::string& announcement) {
  const std::string label = "Certificate SHA-256 fingerprint: ";
  const size_t at = announcement.find(label);
  if (at == std::string::npos) return {};
  const size_t start = at + label.size();
  return announcement.substr(start, announcement.find('\n', start) - start);
}

TEST_F(ConnectionSettingsTest, TheTestTellsTrustedFromUntrustedAndUnreachableWithTheFingerprint) {
  const std::string printed = PrintedFingerprint(service_.announcement());
  ASSERT_EQ(printed.size(), 95u) << service_.announcement();
  const std::atomic<bool> abort{false};

  AccountServiceProbe trusted = ProbeAccountService(service_.baseUrl(), kEmail, abort);
  EXPECT_TRUE(trusted.reachable && trusted.trusted) << trusted.error;
  EXPECT_EQ(trusted.status, 200);
  EXPECT_TRUE(IsAccountServiceStatus(trusted.status));
  EXPECT_EQ(trusted.fingerprint, printed);

  // Without the certificate the service is reached but not trusted; only a handshake follows, so
  // the e-mail is not sent to it.
  unsetenv("ORVANE_CA_FILE");
  AccountServiceProbe untrusted =
      ProbeAccountService(service_.baseUrl(), "not.sent@home.example", abort);
  EXPECT_TRUE(untrusted.reachable);
  EXPECT_FALSE(untrusted.trusted);
  EXPECT_EQ(untrusted.status, 0);
  EXPECT_FALSE(untrusted.error.empty());
  EXPECT_EQ(untrusted.fingerprint, printed);

  AccountServiceProbe closed = ProbeAccountService(
      "https://127.0.0.1:" + std::to_string(FreePort()), kEmail, abort);
  EXPECT_FALSE(closed.reachable);
  EXPECT_FALSE(closed.error.empty());
  EXPECT_TRUE(closed.fingerprint.empty());

  ASSERT_EQ(service_.Stop(), 0);
  EXPECT_EQ(service_.log().find("not.sent"), std::string::npos);
}

TEST_F(ConnectionSettingsTest, AFreshPanelSavesTheAddressAndSignsInWithNoFileEdited) {
  // As installed: no account service address in the settings.
  ASSERT_EQ(DeleteSetting(cfg::kGate, cfg::kRegService.key), "");
  const ConnectionOptions loaded = LoadConnectionOptions();
  EXPECT_EQ(loaded.address, cfg::kDefaultRegService);

  ConnectionOptions shown = loaded;
  shown.address = " " + service_.baseUrl() + "/ ";
  EXPECT_EQ(ValidateConnection(loaded, shown, false).field, ConnectionProblem::kNone);
  EXPECT_TRUE(ServiceAddressChanged(loaded, shown));
  bool restart = true;
  std::string error;
  ASSERT_TRUE(SaveConnection(loaded, shown, false, restart, error)) << error;
  EXPECT_FALSE(restart) << "the camera service does not read the address";
  EXPECT_EQ(ReadSetting(cfg::kRegService), service_.baseUrl());

  // The restarted panel signs in there; it learns that the service is a home installation, whose
  // account windows offer no web pages.
  WebServiceState webService(ReadSetting(cfg::kRegService));
  EXPECT_FALSE(SignUpPage(webService).empty());
  ASSERT_EQ(SignIn(webService), SignIn::kShowDesktopList) << lastStatus_;
  EXPECT_TRUE(webService.homeService);
  EXPECT_EQ(SignUpPage(webService), "");
  EXPECT_EQ(AccountPage(webService), "");
  EXPECT_EQ(PasswordRecoveryPage(webService), "");
}

}  // namespace
}  // namespace orvane::test
