/*
 * Drives SignInDialog by typing into its email, password and remember controls and pressing OK.
 * The tests check the result it closes with, what it logs, and what it leaves in the settings and
 * in the remembered-password store. Going by the log lines, result 2 leads to the main form and 1
 * to the server list. Failures keep the dialog open with a status text and, for some, a message
 * box. The tests also pin down that the password is used as typed and is kept only in the per-user
 * store, never in the shared settings file.
 */
#include "account/gui/sign_in_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "account/remembered_password.h"
#include "base/stored_secret.h"
#include "support/account_fixture.h"

namespace orvane {
namespace {

using test::AccountDialogTest;

// Source name carried by this dialog's log lines.
constexpr const char* kSource = "Check Auth Dialog";

class SignInTest : public AccountDialogTest {
 protected:
  // Controls found by object name, so the dialog's object names are part of what these tests rely
  // on.
  struct Controls {
    QLineEdit* email;
    QLineEdit* password;
    QCheckBox* remember;
    QPushButton* ok;
  };
  static Controls Find(SignInDialog& dialog) {
    return {dialog.findChild<QLineEdit*>("emailEdit"), dialog.findChild<QLineEdit*>("passwordEdit"),
            dialog.findChild<QCheckBox*>("rememberPasswordCheck"),
            dialog.findChild<QPushButton*>("okButton")};
  }
  // Types the credentials and presses OK.
  static void SignIn(SignInDialog& dialog, const QString& email, const QString& password,
                     bool remember = true) {
    Controls c = Find(dialog);
    c.email->setText(email);
    c.password->setText(password);
    c.remember->setChecked(remember);
    // If OK is disabled the helper stops before clicking, and the ASSERT returns only from the
    // helper.
    ASSERT_TRUE(c.ok->isEnabled());
    c.ok->click();
  }
};

TEST_F(SignInTest, SuccessfulSignInSavesTheAccountAndChoosesTheNextWindow) {
  struct Case {
    const char* desktopId;
    bool remember;
    int result;
    const char* logLine;
  };
  // A bound active desktop goes to the main form; an inactive or absent one goes to the server
  // list.
  const Case cases[] = {
      {"d-office", true, 2, "Server is binding. Run main form"},
      {"d-garage", true, 1, "Have to show server list"},
      {"", false, 1, "Have to show server list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktopId);
    // [Gate] is erased so each case starts without a desktop name.
    EraseSection(cfg::kGate);
    WriteSetting(cfg::kBoundDesktopId, c.desktopId);
    // A stale encoded password in the shared settings must be gone after sign-in, whether remember
    // is checked or not.
    WriteSetting(cfg::kAccountPassword, EncodeStoredSecret("stale"));
    SignInDialog dialog(*webService_, frame_);
    dialog.show();
    // The password is sent as typed: its leading blank belongs to it; the e-mail is trimmed.
    SignIn(dialog, "  ann@mail.example ", " pass word", c.remember);
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.signInResult(), c.result);
    EXPECT_TRUE(Logged("Information", kSource, c.logLine));
    EXPECT_EQ(ReadSetting(cfg::kEmail), "ann@mail.example");
    // The saved remember flag follows the checkbox.
    EXPECT_EQ(ReadSetting(cfg::kSaveAccountPassword), c.remember);
    EXPECT_EQ(ReadSetting(cfg::kRegService), service_->baseUrl());
    // Remembered for this user only: nothing of it stays in the shared settings.
    EXPECT_EQ(LoadRememberedPassword(), c.remember ? " pass word" : "");
    EXPECT_EQ(ReadSetting(cfg::kAccountPassword), "");
    // Searches the raw settings text for the password so it cannot be stored there in any plain
    // form.
    EXPECT_EQ(Ini().find("pass word"), std::string::npos) << "password stored in plain text";
    // The desktop list reads the password box.
    EXPECT_EQ(dialog.PasswordBoxText(), " pass word");
  }
  // No case leaves a desktop name, including the one that goes to the main form.
  EXPECT_EQ(ReadSetting(cfg::kBoundDesktopName), "");
  EXPECT_EQ(frame_.ends, 0);
}

// The first showing fills the email from the account's userUniqueId and the password from the
// encoded saved value.
TEST_F(SignInTest, FirstShowingLoadsTheSavedSignIn) {
  webService_->account.userUniqueId = "ann@mail.example";
  WriteSetting(cfg::kAccountPassword, EncodeStoredSecret(" pass word"));
  SignInDialog dialog(*webService_, frame_);
  dialog.show();
  Controls c = Find(dialog);
  EXPECT_EQ(c.email->text(), "ann@mail.example");
  EXPECT_TRUE(c.remember->isChecked());  // SaveServerPwd absent reads as true here
  EXPECT_EQ(c.password->text(), " pass word");
  EXPECT_TRUE(c.ok->isEnabled());
  // Blanks are not a password.
  c.password->setText("   ");
  // Three blanks count as no password, so OK is disabled.
  EXPECT_FALSE(c.ok->isEnabled());
}

// Signing in with an account id that differs from the stored one clears the bound desktop and gate
// id, but the gate address stays.
TEST_F(SignInTest, SigningInAsAnotherAccountForgetsThePreviousBinding) {
  webService_->account.userUniqueId = "u-someone-else";
  WriteSetting(cfg::kBoundDesktopId, "d-office");
  WriteSetting(cfg::kGateId, "sig-old");
  WriteSetting(cfg::kGateAddress, "gate.example");
  SignInDialog dialog(*webService_, frame_);
  dialog.show();
  SignIn(dialog, "ann@mail.example", " pass word");
  ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.signInResult(), 2);
  EXPECT_EQ(ReadSetting(cfg::kBoundDesktopId), "");
  EXPECT_EQ(ReadSetting(cfg::kGateId), "");
  EXPECT_EQ(ReadSetting(cfg::kGateAddress), "gate.example");
  EXPECT_EQ(ReadSetting(cfg::kEmail), "ann@mail.example");
}

// One dialog takes every failure in turn, so each case also checks it is still visible and ready
// for another try.
TEST_F(SignInTest, FailuresKeepTheDialogOpenForAnotherTry) {
  struct Case {
    const char* name;
    const char* email;
    const char* password;
    QString status;
    QStringList boxes;
    std::string logLine;
  };
  const Case cases[] = {
      {"wrong password",
       "ann@mail.example",
       "pass word",
       T("newreg_status_auth_error"),
       {},
       "Error\t\t" + std::string(kSource) + " - " + Text("newreg_status_auth_error") +
           " - HTTP/1.1 401 Unauthorized"},
      {"inactive",
       "idle@mail.example",
       "pw",
       T("newreg_status_account_inactive"),
       {T("newreg_msg_account_deactivated")},
       "Information\t\t" + std::string(kSource) + " - Your account was deactivated"},
      {"system message",
       "news@mail.example",
       "pw",
       T("newreg_status_account_not_found"),
       {"Service closed for maintenance"},
       "Error\t\t" + std::string(kSource) + " - " + Text("newreg_status_account_not_found") +
           ". Account is not found"},
      {"unknown",
       "nobody@mail.example",
       "pw",
       T("newreg_status_account_not_found"),
       {T("newreg_msg_account_not_found")},
       "Error\t\t" + std::string(kSource) + " - Account is not found"},
      {"server error", "fail@mail.example", "pw", "", {}, "Internal Server Error - HTTP/1.1 500"},
  };
  SignInDialog dialog(*webService_, frame_);
  dialog.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxes::ClearTestState();
    SignIn(dialog, c.email, c.password);
    ASSERT_TRUE(Settled(dialog));
    // OK comes back only once the request has finished.
    ASSERT_TRUE(WaitFor([&] { return Find(dialog).ok->isEnabled(); }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.statusText(), c.status);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
  }
  EXPECT_TRUE(pages_.isEmpty());  // every box was cancelled
  // No failure saved the email.
  EXPECT_EQ(ReadSetting(cfg::kEmail), "");
}

// ann@localhost is refused before any request: only the valid-email box shows, no busy indicator
// and no account read is logged.
TEST_F(SignInTest, InvalidEmailIsRefusedWithoutARequest) {
  SignInDialog dialog(*webService_, frame_);
  dialog.show();
  SignIn(dialog, "ann@localhost", "pw");
  EXPECT_EQ(Boxes(), QStringList{T("newreg_msg_valid_email")});
  EXPECT_FALSE(dialog.busyShown());
  EXPECT_EQ(Log().find("Start read account"), std::string::npos);
}

// With no service the status reads no internet; closing without signing in then ends the program
// once and saves no email.
TEST_F(SignInTest, UnreachableServiceAndClosingWithoutSignInEndsTheProgram) {
  service_.reset();
  SignInDialog dialog(*webService_, frame_);
  dialog.show();
  SignIn(dialog, "ann@mail.example", " pass word");
  ASSERT_TRUE(Settled(dialog));
  EXPECT_EQ(dialog.statusText(), T("newreg_status_internet_off"));
  EXPECT_EQ(frame_.ends, 0);
  dialog.close();
  EXPECT_EQ(frame_.ends, 1);
  EXPECT_TRUE(Logged("Information", kSource, "Close dialog"));
  EXPECT_EQ(ReadSetting(cfg::kEmail), "");
}

}  // namespace
}  // namespace orvane
