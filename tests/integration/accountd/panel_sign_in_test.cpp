/*
 * Tests the panel's sign-in, desktop-list and start-up check logic against the fixture's real
 * account service. The first test signs in with a wrong and then the right password, binds the
 * first desktop, and checks the settings the binding writes and the administrator's list. It then
 * repeats the start-up check across a service restart and searches every file for both passwords.
 * The second test binds Home, has another computer of the same account be refused with 409, and
 * has it succeed once the administrator frees the desktop while the service runs.
 */
#include <gtest/gtest.h>

#include "integration/accountd/panel_steps.h"

namespace orvane::test {
namespace {

using PanelSignInTest = AccountServiceTest;

TEST_F(PanelSignInTest, SignsInBindsThisComputerAndStaysBoundAcrossARestart) {
  WebServiceState webService(ReadSetting(cfg::kRegService));
  // The wrong password must later appear as a refusal in the service log, yet in no file.
  ASSERT_EQ(SignIn(webService, "not the password"), SignIn::kNotSignedIn);
  // lastStatus_ carries the dialog's status text into the failure message.
  ASSERT_EQ(SignIn(webService), SignIn::kShowDesktopList) << lastStatus_;
  EXPECT_EQ(ReadSetting(cfg::kEmail), kEmail);
  // The fixture added Home and then Shop, so the list has 2 entries and Home comes first.
  ASSERT_EQ(webService.account.desktops.Count(), 2u);
  const DesktopInfo home = webService.account.desktops.At(0);
  EXPECT_EQ(home.desktopName, "Home");

  SpyDialogView::Posted bound = BindFirstDesktop(webService);
  EXPECT_EQ(bound.result, 200);
  EXPECT_EQ(bound.outcome, 6) << lastStatus_;
  // The binding asks the frame for exactly one restart of the panel.
  EXPECT_EQ(frame_.restarts, 1);
  EXPECT_EQ(ReadSetting(cfg::kBoundDesktopId), home.desktopId);
  EXPECT_EQ(ReadSetting(cfg::kBoundDesktopName), "Home");
  EXPECT_EQ(ReadSetting(cfg::kCn), "1");
  // The gate id is expected to be 32 characters long.
  EXPECT_EQ(ReadSetting(cfg::kGateId).size(), 32u);
  const std::string computerId = ReadSetting(cfg::kCid);
  ASSERT_FALSE(computerId.empty());
  // One list line ties the desktop id, its number 1, its active state and the computer id the
  // panel saved.
  EXPECT_NE(
      service_.Admin({"list"}).out.find("\"Home\", id " + home.desktopId +
                                        ", number 1, active, bound to computer " + computerId),
      std::string::npos);

  // The restarted panel finds itself bound, also after the account service restarted.
  EXPECT_EQ(StartUpCheck(), RegistrationCheck::kDesktopAttached);
  // The restarted service may have a new address, so RegService is rewritten from baseUrl before
  // the second check; an empty string from WriteSetting counts as success.
  EXPECT_EQ(service_.Stop(), 0);
  service_.Start();
  ASSERT_EQ(WriteSetting(cfg::kRegService, service_.baseUrl()), "");
  EXPECT_EQ(StartUpCheck(), RegistrationCheck::kDesktopAttached);

  // The password is in no file of the service, in neither log and not in the panel's settings.
  ASSERT_EQ(service_.Stop(), 0);
  // The log is read only after the service has stopped.
  const std::string log = service_.log();
  EXPECT_NE(log.find("Refused the password for " + std::string(kEmail)), std::string::npos);
  EXPECT_NE(log.find("bound to computer " + computerId), std::string::npos);
  for (const std::string& secret : {std::string(kPassword), std::string("not the password")}) {
    // FolderBytes joins every regular file under the folder, so a secret is caught in the
    // database, the logs or the settings alike.
    EXPECT_EQ(FolderBytes(service_.folder().path()).find(secret), std::string::npos) << secret;
    EXPECT_EQ(FolderBytes(environment_.dataFolder()).find(secret), std::string::npos) << secret;
  }
}

TEST_F(PanelSignInTest, ABoundDesktopIsRefusedToAnotherComputerUntilFreed) {
  WebServiceState webService(ReadSetting(cfg::kRegService));
  ASSERT_EQ(SignIn(webService), SignIn::kShowDesktopList);
  ASSERT_EQ(BindFirstDesktop(webService).outcome, 6);
  const std::string bound = ReadSetting(cfg::kBoundDesktopId);

  // Another computer of the same account chooses Home: the panel shows the conflict.
  WebClient client;
  // Computer 4242 named 0-OTHER, as the list shows it at the end.
  BindInput other{bound, kPassword, 4242, "0-OTHER"};
  WorkerResult refused = RunDesktopBind(webService, client, other);
  // The refusal reaches the panel as result 409 with outcome 7 and an error page titled Conflict.
  EXPECT_EQ(refused.result, 409);
  EXPECT_EQ(refused.outcome, 7);
  EXPECT_EQ(webService.errorPage.errorTitle, "Conflict");

  // Freed by the administrator while the service runs, it can be taken.
  ProgramResult freed = service_.Admin({"release-desktop", kEmail, "home"});
  EXPECT_EQ(freed.exitCode, 0) << freed.err;
  // The same client and input as the refused bind, so only the release differs.
  WorkerResult taken = RunDesktopBind(webService, client, other);
  EXPECT_EQ(taken.result, 200);
  EXPECT_EQ(taken.outcome, 6);
  EXPECT_NE(service_.Admin({"list"}).out.find("bound to computer 4242 (0-OTHER)"),
            std::string::npos);
}

}  // namespace
}  // namespace orvane::test
