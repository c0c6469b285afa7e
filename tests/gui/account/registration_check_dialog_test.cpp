/*
 * Runs RegistrationCheckDialog, the check of a saved account when the program starts, against the
 * test web service. The tests check the result it closes with, what it logs and which settings it
 * writes. Going by the log lines paired with them, results 1, 2 and 3 lead to entering a password,
 * the server list and the main form. When the check cannot decide (inactive account, system
 * message, server error, unreadable reply, no connection), the dialog stays visible, and Escape
 * ends the program only after a Yes to the quit question. The last test holds a request open on a
 * loopback listener that never answers.
 */
#include "account/gui/registration_check_dialog.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "account/remembered_password.h"
#include "support/account_fixture.h"
#include "support/loopback_socket.h"

namespace orvane {
namespace {

using test::AccountDialogTest;

// Source name carried by this dialog's log lines.
constexpr const char* kSource = "Check Registration Dialog";

class CheckRegistrationTest : public AccountDialogTest {
 protected:
  // Stores what an earlier run would leave: email, remembered password, the remember flag and the
  // bound desktop id, where an empty id means none is bound.
  void SaveAccount(const std::string& email, const std::string& password, bool save,
                   const std::string& desktopId) {
    WriteSetting(cfg::kEmail, email);
    // The password is remembered even when save is false, so the "password not saved" case shows
    // that the flag alone leads to entering the password.
    RememberPassword(password);
    WriteSetting(cfg::kSaveAccountPassword, save);
    WriteSetting(cfg::kBoundDesktopId, desktopId);
  }
};

// In every case the dialog closes on its own; the result, log line and [Gate] ServerName show
// which window comes next.
TEST_F(CheckRegistrationTest, ClosesWithWhatTheProgramShowsNext) {
  struct Case {
    const char* name;
    const char* email;
    const char* password;
    bool save;
    const char* desktopId;
    int result;
    const char* logLine;
    const char* desktopName;  // [Gate] ServerName afterwards
  };
  const Case cases[] = {
      {"attached", "ann@mail.example", " pass word", true, "d-office", 3,
       "Server is attached. Run main form", "Office"},
      {"desktop inactive", "ann@mail.example", " pass word", true, "d-garage", 2,
       "Have to show server list", "Garage"},
      {"desktop missing", "ann@mail.example", " pass word", true, "d-gone", 2,
       "Have to show server list", ""},
      {"no desktop bound", "ann@mail.example", " pass word", true, "", 2,
       "Have to show server list", ""},
      {"password not saved", "ann@mail.example", " pass word", false, "d-office", 1,
       "Have to enter password", ""},
      {"saved password empty", "ann@mail.example", "", true, "d-office", 1,
       "Have to enter password", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Erasing the [Gate] section keeps one case's desktop name and service address from showing in
    // the next.
    EraseSection(cfg::kGate);
    SaveAccount(c.email, c.password, c.save, c.desktopId);
    // Built inside the loop so each case runs a fresh check of the settings just written.
    RegistrationCheckDialog dialog(*webService_, frame_);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.checkResult(), c.result);
    // The same code is also the QDialog result seen by whoever runs the dialog.
    EXPECT_EQ(dialog.result(), c.result);
    EXPECT_TRUE(Logged("Information", kSource, c.logLine));
    EXPECT_EQ(ReadSetting(cfg::kBoundDesktopName), c.desktopName);
    // Only cases that leave a desktop name also record the service's base URL.
    if (*c.desktopName) {
      EXPECT_EQ(ReadSetting(cfg::kRegService), service_->baseUrl());
    }
  }
  // These lines appear across the runs, while no case showed a message box or ended the program.
  EXPECT_TRUE(Logged("Information", kSource, "Run application"));
  EXPECT_TRUE(Logged("Information", kSource, "Start checking account"));
  EXPECT_TRUE(MessageBoxes::History().empty());
  EXPECT_EQ(frame_.ends, 0);
}

// An unknown account shows a critical box; the queued Ok opens the account web page under the
// service's base URL, and the result still leads to entering a password.
TEST_F(CheckRegistrationTest, UnknownAccountOffersTheAccountPageThenAsksToSignIn) {
  SaveAccount("nobody@mail.example", "", false, "");
  MessageBoxes::QueueAnswer(QMessageBox::Ok);
  RegistrationCheckDialog dialog(*webService_, frame_);
  dialog.show();
  ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.checkResult(), 1);
  EXPECT_EQ(Boxes(), QStringList{T("newreg_msg_account_not_found")});
  EXPECT_EQ(MessageBoxes::History()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(pages_,
            QStringList{QString::fromStdString(service_->baseUrl()) + "/webclient/en/account"});
  EXPECT_TRUE(Logged("Error", kSource, "Account is not found: No account for nobody@mail.example"));
}

// A saved password the service refuses with 401 leads to entering a password, with an auth-error
// box, instead of keeping the dialog open.
TEST_F(CheckRegistrationTest, RefusedSavedPasswordAsksToSignIn) {
  SaveAccount("ann@mail.example", "old password", true, "d-office");
  RegistrationCheckDialog dialog(*webService_, frame_);
  dialog.show();
  ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.checkResult(), 1);
  EXPECT_EQ(Boxes(), QStringList{T("newreg_msg_auth_error")});
  EXPECT_TRUE(
      Logged("Error", kSource, Text("newreg_status_auth_error") + " - HTTP/1.1 401 Unauthorized"));
}

// Answers the dialog cannot act on leave it open with a status text, possibly a box, and a log
// line of the matching level.
TEST_F(CheckRegistrationTest, StaysOpenWhenItCannotDecide) {
  struct Case {
    const char* name;
    const char* email;
    QString status;
    QStringList boxes;
    std::string logLine;
  };
  const Case cases[] = {
      {"account inactive",
       "idle@mail.example",
       T("newreg_status_account_inactive"),
       {},
       "Information\t\t" + std::string(kSource) + " - Account is inactive"},
      {"system message",
       "news@mail.example",
       T("newreg_status_account_not_found"),
       {"Service closed for maintenance"},
       "Warning\t\t" + std::string(kSource) +
           " - System message (show): Service closed for maintenance"},
      {"server error",
       "fail@mail.example",
       "",
       {},
       "Error\t\t" + std::string(kSource) +
           " - Internal Server Error - HTTP/1.1 500 Internal Server Error"},
      {"unreadable reply",
       "broken@mail.example",
       "",
       {},
       "Error\t\t" + std::string(kSource) + " - Undefined error - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxes::ClearTestState();
    // Only the email differs between cases; the service's answer to it chooses the outcome.
    SaveAccount(c.email, "", false, "");
    RegistrationCheckDialog dialog(*webService_, frame_);
    dialog.show();
    // Waits for Settled rather than for the dialog to hide, since these cases never close it.
    ASSERT_TRUE(Settled(dialog));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.statusText(), c.status);
    EXPECT_EQ(Boxes(), c.boxes);
    // The whole log is printed on failure so the lines actually written can be compared.
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
  }
  EXPECT_EQ(frame_.ends, 0);
}

TEST_F(CheckRegistrationTest, UnreachableServiceWaitsUntilTheUserQuits) {
  SaveAccount("ann@mail.example", " pass word", true, "d-office");
  // Without the service the check reports no internet and keeps waiting.
  service_.reset();
  RegistrationCheckDialog dialog(*webService_, frame_);
  dialog.show();
  ASSERT_TRUE(Settled(dialog));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.statusText(), T("newreg_status_internet_off"));
  EXPECT_NE(Log().find(Text("newreg_status_internet_off") + " - "), std::string::npos);

  // Escape asks first; No keeps the window.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  // No answer is queued, so the question counts as No and the first Escape only shows it.
  EXPECT_EQ(Boxes(), QStringList{T("newreg_msg_quit_promt")});
  EXPECT_EQ(frame_.ends, 0);
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(frame_.ends, 1);
  EXPECT_TRUE(Logged("Information", kSource, "Close application"));
}

TEST_F(CheckRegistrationTest, QuitWhileARequestIsBlockedEndsAtOnce) {
  // A server that accepts connections and never answers keeps the worker in its request.
  test::LoopbackListener listener;
  ASSERT_NE(listener.port(), 0);
  // A separate service state points at the listener, so the dialog's request connects and then
  // waits with no reply.
  WebServiceState silent("https://127.0.0.1:" + std::to_string(listener.port()));
  SaveAccount("ann@mail.example", "", false, "");
  RegistrationCheckDialog dialog(silent, frame_);
  dialog.show();
  // Accepting the connection shows the request is under way before the quit is tried.
  const test::LoopbackSocket connection = listener.Accept();
  EXPECT_TRUE(connection.valid()) << "the request never connected";
  // The busy indicator is up while the request is stuck.
  EXPECT_TRUE(dialog.busyShown());
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  // The program ends at once even though the worker is still waiting on the silent server.
  EXPECT_EQ(frame_.ends, 1);
}

}  // namespace
}  // namespace orvane
