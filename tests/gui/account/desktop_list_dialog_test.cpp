/*
 * Drives DesktopListDialog in its start-up and main-window modes against the account service from
 * AccountDialogTest. The tests check which desktops it lists, which one it preselects, what it
 * writes to the settings, and which frame_ counters (service links, restarts, ends) each button or
 * close raises. Each test first signs in with SignedIn, so the web service state holds the
 * account's desktops. It then opens the dialog with Open, or builds it by hand when it needs
 * another password source or PrepareForMainWindow. Buttons are found by object name and entries by
 * radio-button label, so those names and labels are part of what is pinned down here.
 */
#include "account/gui/desktop_list_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <nlohmann/json.hpp>

#include "account/account_workers.h"
#include "account/remembered_password.h"
#include "base/stored_secret.h"
#include "support/account_fixture.h"

namespace orvane {
namespace {

using test::AccountDialogTest;

// Source name carried by the dialog's log lines; Logged and the expected log strings below match
// against it.
constexpr const char* kSource = "Server List Dialog";
// The leading blank belongs to the password: the service must get it exactly as given, and a
// trimmed "pass word" is refused elsewhere as an auth error.
constexpr const char* kPassword = " pass word";

class DesktopListDialogTest : public AccountDialogTest {
 protected:
  // Reads the account as the sign-in dialog leaves it, and binds this computer to serverId.
  void SignedIn(const std::string& email, const std::string& desktopId) {
    // Email and bound desktop id go into the settings first, so the dialog later reads the same
    // values the account read used.
    WriteSetting(cfg::kEmail, email);
    WriteSetting(cfg::kBoundDesktopId, desktopId);
    WebClient client;
    // ASSERT_EQ inside a void helper returns only from the helper, so a failed read is recorded
    // and the calling test still runs on to its own checks.
    ASSERT_EQ(RunAccountRead(*webService_, client, email, kPassword, desktopId).result, 200);
  }
  // Looks the button up by object name, so these tests rely on okButton, refreshButton and
  // logoutButton keeping those names.
  static QPushButton* Button(DesktopListDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(name);
  }
  // Checks every radio button whose label equals name; a name that matches no entry checks nothing
  // and leaves the current selection.
  static void Choose(DesktopListDialog& dialog, const QString& name) {
    for (QRadioButton* entry : dialog.findChildren<QRadioButton*>()) {
      if (entry->text() == name) entry->setChecked(true);
    }
  }
  // The password source and the mode are both set before the dialog is shown.
  std::unique_ptr<DesktopListDialog> Open(DesktopListLogic::Mode mode) {
    auto dialog = std::make_unique<DesktopListDialog>(*webService_, frame_);
    dialog->logic().SetPasswordSource([] { return std::string(kPassword); });
    dialog->logic().SetMode(mode);
    dialog->show();
    return dialog;
  }
  // Label of the first checked radio button, or an empty string when none is checked, which the
  // main-window test relies on.
  static QString Selected(DesktopListDialog& dialog) {
    for (QRadioButton* entry : dialog.findChildren<QRadioButton*>()) {
      if (entry->isChecked()) return entry->text();
    }
    return {};
  }
};

// At start-up with the bound desktop active, it is preselected, and OK closes the dialog and
// starts exactly one service link without ending the program or logging an update of the server.
TEST_F(DesktopListDialogTest, ConfirmingTheBoundDesktopAtStartUpStartsTheServiceLink) {
  SignedIn("ann@mail.example", "d-office");
  auto dialog = Open(DesktopListLogic::kStartUp);
  // Four active desktops in this order, with Garage shown apart in the inactive text.
  EXPECT_EQ(dialog->activeEntries(), (QStringList{"Office", "Lab", "Locked", "Partial"}));
  EXPECT_EQ(dialog->inactiveText(), "Garage");
  EXPECT_EQ(Selected(*dialog), "Office");
  EXPECT_FALSE(dialog->informationShown());
  Button(*dialog, "okButton")->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(frame_.serviceLinks, 1);
  EXPECT_EQ(frame_.ends, 0);
  EXPECT_EQ(dialog->logic().mode(), DesktopListLogic::kConfirmed);
  EXPECT_EQ(Log().find("Start update server"), std::string::npos);
  EXPECT_TRUE(Logged("Information", kSource, "Close server list dialog"));
}

// Choosing a desktop other than the bound one writes its id, name and derived identifiers, then
// restarts through frame_.
TEST_F(DesktopListDialogTest, BindingAnotherDesktopSavesItAndRestarts) {
  SignedIn("ann@mail.example", "d-gone");
  // The registration name is one of the texts ComputeComputerId uses, as the check against
  // ComputeComputerId below shows.
  WriteSetting(cfg::kName, "Reg Name");
  auto dialog = Open(DesktopListLogic::kStartUp);
  // The bound desktop is missing: the first active one is preselected.
  EXPECT_EQ(Selected(*dialog), "Office");
  Choose(*dialog, "Lab");
  Button(*dialog, "okButton")->click();
  // The binding finishes after the click returns, so the test waits for the restart instead of
  // checking at once.
  ASSERT_TRUE(WaitFor([&] { return frame_.restarts == 1; }));
  EXPECT_EQ(ReadSetting(cfg::kBoundDesktopId), "d-lab");
  EXPECT_EQ(ReadSetting(cfg::kBoundDesktopName), "Lab");
  EXPECT_EQ(ReadSetting(cfg::kCn), "6");
  // The gate id written for Lab is "sig-d-lab-" followed by the computer id the logic computed.
  EXPECT_EQ(ReadSetting(cfg::kGateId), "sig-d-lab-" + dialog->logic().computerId());
  EXPECT_EQ(ReadSetting(cfg::kCid), dialog->logic().computerId());
  EXPECT_EQ(dialog->logic().computerId(),
            ComputeComputerId(dialog->logic().osId(), "ann@mail.example", "Reg Name"));
  EXPECT_TRUE(Logged("Information", kSource, "Binding current desktop was successful. Reboot"));
  // The service's stored account JSON must hold the same computer id, as a number, on servers[2].
  auto stored = nlohmann::json::parse(service_->accounts());
  // to_string turns the stored unsigned number into decimal text so it can be compared with the
  // logic's string.
  EXPECT_EQ(std::to_string(stored["accounts"][0]["servers"][2]["computerId"].get<uint64_t>()),
            dialog->logic().computerId());
}

// Partial and Locked make the update fail; each case checks status text, boxes, the error log line
// and that both buttons work again, and afterwards the binding on disk is unchanged and nothing
// restarted.
TEST_F(DesktopListDialogTest, RefusedOrIncompleteBindingsChangeNothingOnDisk) {
  struct Case {
    const char* desktop;
    QString status;
    QStringList boxes;
    std::string logLine;
  };
  const Case cases[] = {
      {"Partial",
       T("newreg_status_internal_error"),
       {},
       "Error\t\t" + std::string(kSource) + " - Update server information error"},
      {"Locked",
       T("newreg_status_computername_conflict"),
       {T("newreg_msg_computername_conflict")},
       "Error\t\t" + std::string(kSource) + " - Update server information error"},
  };
  // One dialog serves both cases in turn, so the second case also shows the dialog recovers from
  // the first failure.
  SignedIn("ann@mail.example", "d-office");
  auto dialog = Open(DesktopListLogic::kFromMainWindow);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    // Clears the message box history so Boxes() reports only this case's boxes.
    MessageBoxes::ClearTestState();
    Choose(*dialog, c.desktop);
    Button(*dialog, "okButton")->click();
    ASSERT_TRUE(Settled(*dialog));
    EXPECT_EQ(dialog->statusText(), c.status);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_NE(Log().find(c.logLine), std::string::npos);
    EXPECT_TRUE(Button(*dialog, "okButton")->isEnabled());
    EXPECT_TRUE(Button(*dialog, "refreshButton")->isEnabled());
  }
  EXPECT_EQ(ReadSetting(cfg::kBoundDesktopId), "d-office");
  // SignedIn writes no gate id, so an empty value means no failed case wrote one.
  EXPECT_EQ(ReadSetting(cfg::kGateId), "");
  EXPECT_EQ(frame_.restarts, 0);
}

// From the main window the account is read again rather than taken from memory: the desktops are
// cleared first, yet four entries come back.
TEST_F(DesktopListDialogTest, FromTheMainWindowTheAccountIsReadAgain) {
  SignedIn("ann@mail.example", "d-gone");
  webService_->account.desktops.Clear();
  auto dialog = std::make_unique<DesktopListDialog>(*webService_, frame_);
  dialog->logic().SetPasswordSource([] { return std::string(kPassword); });
  // PrepareForMainWindow, not SetMode, is what yields kFromMainWindow here, as the mode check
  // confirms.
  dialog->logic().PrepareForMainWindow();
  dialog->show();
  ASSERT_TRUE(Settled(*dialog));
  EXPECT_EQ(dialog->logic().mode(), DesktopListLogic::kFromMainWindow);
  EXPECT_EQ(dialog->activeEntries().size(), 4);
  // d-gone is not in the account, so nothing is preselected, the state is kNotReady and the
  // inactive-desktop box is shown.
  EXPECT_EQ(Selected(*dialog), "");
  EXPECT_EQ(dialog->logic().desktopState(), DesktopListLogic::kNotReady);
  EXPECT_EQ(Boxes(), QStringList{T("newreg_msg_computername_inactive")});
  EXPECT_TRUE(Logged("Information", kSource, "Current Desktop is not found in current account"));
  // Closing it only returns.
  dialog->close();
  EXPECT_EQ(frame_.ends, 0);
}

// Accounts without active desktops: OK is enabled only when inactive ones exist, and pressing it
// then only shows a box and keeps the dialog open.
TEST_F(DesktopListDialogTest, AccountsWithNothingToChoose) {
  struct Case {
    const char* name;
    std::string desktops;
    bool okEnabled;
    QString information;
    QString inactive;
  };
  // In the second case the inactive text is the server names joined by newlines, "A\nB".
  const Case cases[] = {
      {"no desktops", "[]", false, T("newreg_info_computernames_no_computernames"),
       T("newreg_info_computernames_no_inactive")},
      {"only inactive", R"([{"serverId":"a","serverName":"A"},{"serverId":"b","serverName":"B"}])",
       true, T("newreg_info_computernames_no_active"), "A\nB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxes::ClearTestState();
    // ParseAccount replaces the account the dialog reads, so each case starts from its own server
    // list.
    ASSERT_TRUE(webService_->ParseAccount(R"({"userUniqueId":"u","servers":)" + c.desktops + "}"));
    auto dialog = Open(DesktopListLogic::kStartUp);
    EXPECT_TRUE(dialog->activeEntries().isEmpty());
    EXPECT_EQ(Button(*dialog, "okButton")->isEnabled(), c.okEnabled);
    EXPECT_TRUE(dialog->informationShown());
    EXPECT_EQ(dialog->informationText(), c.information);
    EXPECT_EQ(dialog->inactiveText(), c.inactive);
    if (c.okEnabled) {
      Button(*dialog, "okButton")->click();
      EXPECT_EQ(Boxes(), QStringList{T("newreg_info_computernames_no_computernames")});
      EXPECT_TRUE(dialog->isVisible());
    }
  }
}

// A failed refresh keeps the four listed desktops and names the failure in the status text; a
// second refresh with the service gone reports no internet.
TEST_F(DesktopListDialogTest, RefreshFailuresKeepTheList) {
  SignedIn("ann@mail.example", "d-office");
  auto dialog = std::make_unique<DesktopListDialog>(*webService_, frame_);
  // A password the service refuses, so the refresh fails with the auth error.
  dialog->logic().SetPasswordSource([] { return std::string("wrong"); });
  dialog->logic().SetMode(DesktopListLogic::kFromMainWindow);
  dialog->show();
  Button(*dialog, "refreshButton")->click();
  // Checked straight after the click, before Settled, so OK is seen disabled while the refresh
  // runs.
  EXPECT_FALSE(Button(*dialog, "okButton")->isEnabled());
  ASSERT_TRUE(Settled(*dialog));
  EXPECT_EQ(dialog->statusText(), T("newreg_status_auth_error"));
  EXPECT_EQ(dialog->activeEntries().size(), 4);
  EXPECT_TRUE(Button(*dialog, "refreshButton")->isEnabled());

  // With service_ gone, the same refresh can no longer reach the service.
  service_.reset();
  Button(*dialog, "refreshButton")->click();
  ASSERT_TRUE(Settled(*dialog));
  EXPECT_EQ(dialog->statusText(), T("newreg_status_internet_off"));
}

// No password source is set, so the dialog has to use the saved password encoded by
// EncodeStoredSecret, and with it reaches kReady.
TEST_F(DesktopListDialogTest, SavedPasswordIsUsedWhenTheSignInBoxIsEmpty) {
  SignedIn("ann@mail.example", "d-office");
  WriteSetting(cfg::kAccountPassword, EncodeStoredSecret(kPassword));
  auto dialog = std::make_unique<DesktopListDialog>(*webService_, frame_);
  dialog->logic().PrepareForMainWindow();
  dialog->show();
  ASSERT_TRUE(Settled(*dialog));
  EXPECT_EQ(dialog->logic().desktopState(), DesktopListLogic::kReady);
  EXPECT_TRUE(Logged("Information", kSource, "Current Desktop is ready to use"));
}

// Logout asks first. With no queued answer the question counts as No and nothing changes; after a
// queued Yes the email, remembered password and bound desktop are cleared, the gate address stays
// and the program restarts once.
TEST_F(DesktopListDialogTest, LogoutClearsTheAccountAndRestarts) {
  SignedIn("ann@mail.example", "d-office");
  WriteSetting(cfg::kGateAddress, "gate.example");
  // The test goes on only when RememberPassword returns an empty string.
  ASSERT_EQ(RememberPassword(kPassword), "");
  auto dialog = Open(DesktopListLogic::kFromMainWindow);
  Button(*dialog, "logoutButton")->click();  // the question is answered No
  EXPECT_EQ(frame_.restarts, 0);
  EXPECT_EQ(ReadSetting(cfg::kEmail), "ann@mail.example");
  EXPECT_EQ(LoadRememberedPassword(), kPassword);
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  Button(*dialog, "logoutButton")->click();
  EXPECT_EQ(frame_.restarts, 1);
  EXPECT_EQ(ReadSetting(cfg::kEmail), "");
  EXPECT_EQ(LoadRememberedPassword(), "") << "the remembered password goes with the account";
  EXPECT_EQ(ReadSetting(cfg::kBoundDesktopId), "");
  EXPECT_EQ(ReadSetting(cfg::kGateAddress), "gate.example");
}

// Unlike main-window mode, where closing only returns, closing in start-up mode ends the program
// once.
TEST_F(DesktopListDialogTest, ClosingAtStartUpEndsTheProgram) {
  SignedIn("ann@mail.example", "d-office");
  auto dialog = Open(DesktopListLogic::kStartUp);
  dialog->close();
  EXPECT_EQ(frame_.ends, 1);
}

TEST(ComputerId, IsTheChecksumOfTheIdentityTexts) {
  // CRC-32 of "UNKNOWN", a zero byte and a zero byte.
  EXPECT_EQ(ComputeComputerId("UNKNOWN", "", ""), "1744360094");
  // The same text in different fields must give different ids, so the fields cannot simply be
  // joined end to end.
  EXPECT_NE(ComputeComputerId("UNKNOWN", "a", ""), ComputeComputerId("UNKNOWN", "", "a"));
}

}  // namespace
}  // namespace orvane
