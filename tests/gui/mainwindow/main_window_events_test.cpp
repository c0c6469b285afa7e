/*
 * Feeds service messages to the MainWindow built by the MainWindowTest fixture through
 * HandleMessage, then checks what reaches the status panels, the on/off button, the tray, the
 * popup messenger, message boxes, and the SpyPage pages that record every message they get. The
 * fixture's status object is what the window reads on each report. The tests set its fields, such
 * as popup, notice, failurePopup, passive, atLogon and gateShown, before a message and check them
 * after it; the window empties popup and notice when it takes them. GoToWorkingState brings the
 * window past registration so camerasPage and recordingsPage exist. The registration and account
 * pages appear only after a gate report or when needsSignIn is set. Language tests change the
 * texts for the whole process and must load English back when they finish.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "mainwindow/gui/popup_messenger.h"
#include "mainwindow/gui/tray_icon.h"
#include "support/main_window_fixture.h"
#include "widgets/language_switch.h"
#include "widgets/tool_dialog.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

using test::kDeadlineMs;
using test::MainWindowTest;
using test::SpyPage;
using PageKind = MainWindow::PageKind;

// The translated text of key as a QString, in whatever language is loaded at the time of the call.
QString T(const char* key) {
  return Q(Text(key));
}

TEST_F(MainWindowTest, StartsHiddenWithWaitingTitleAndDisabledButton) {
  EXPECT_FALSE(window->isVisible());
  // Before any gate report the window is waiting: it has no page sheet and hides the registration
  // number, and status panel 0 is prefixed by a space, as every status text is.
  EXPECT_EQ(window->RegTitle()->text(), T("sta_1"));
  EXPECT_TRUE(window->RegNum()->isHidden());
  EXPECT_EQ(window->StatusText(0), " " + T("sta_2"));
  EXPECT_FALSE(window->OnOffButton()->isEnabled());
  EXPECT_EQ(window->PageControl()->count(), 0);
  EXPECT_TRUE(window->Tray()->Active());
  EXPECT_EQ(window->Tray()->Hint(), T("applicationTitle"));
  EXPECT_EQ(window->windowTitle(), T("applicationTitle"));
  // These help items are shown by default; the three in the next loop are hidden.
  for (const char* name : {"DownloadClient", "FAQ", "Support"})
    EXPECT_TRUE(window->MenuAction(name)->isVisible()) << name;
  for (const char* name : {"GettingStarted", "ProductHomePage", "ManufHomePage"})
    EXPECT_FALSE(window->MenuAction(name)->isVisible()) << name;
  EXPECT_EQ(window->MenuAction("Options")->text(), T("set_14") + "...");
}

// Switching the language while on-line: menus, the on/off button and the status panels of the
// current state change at once, without waiting for the next state report.
TEST_F(MainWindowTest, LanguageSwitchAppliesTheWindowTextsAtOnce) {
  GoToWorkingState();
  // A state-3 report comes first, so there is a current state whose texts the switch must redo.
  window->HandleMessage(WM_SERVICE_STATE, 3, 0);
  ASSERT_EQ(window->OnOffButton()->text(), T("sta_6"));
  std::string error;
  // SwitchLanguage stores the choice in kLanguage and applies it at once, leaving error empty on
  // success.
  ASSERT_TRUE(SwitchLanguage("German", error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(window->MenuAction("Options")->text(), "Optionen...");
  EXPECT_EQ(window->MenuAction("TrayExit")->text(), "Beenden");
  EXPECT_EQ(window->OnOffButton()->text(), "Online");
  // T is read after the switch, so the tooltip is compared with the German text too.
  EXPECT_EQ(window->OnOffButton()->toolTip(), T("sta_13"));
  EXPECT_EQ(window->StatusText(0), " Online");
  EXPECT_EQ(window->StatusText(1), " " + T("cli_1"));
  EXPECT_EQ(ReadSetting(cfg::kLanguage), "German");
  // English is loaded back so that later tests, which share the process-wide texts, run in
  // English.
  L10n().LoadLanguage("English");
}

// The viewer count speaks the plural forms of the panel's language: in Russian 2 and 22 take the
// form of their own, 1 and 21 the singular, 5 the general one.
TEST_F(MainWindowTest, TheViewerCountFollowsThePluralFormsOfTheLanguage) {
  GoToWorkingState();
  // The guard's destructor restores the English texts and the toolkit translation even when an
  // ASSERT leaves the test early.
  struct BackToEnglish {
    ~BackToEnglish() {
      L10n().LoadLanguage("English");
      LoadToolkitTranslation();
    }
  } backToEnglish;
  std::string error;
  ASSERT_TRUE(SwitchLanguage("Russian", error));
  const struct {
    intptr_t viewers;
    const char* key;
  } cases[] = {{1, "cli_2"}, {2, "cli_few"}, {5, "cli_3"}, {21, "cli_2"}, {22, "cli_few"}};
  for (const auto& c : cases) {
    window->HandleMessage(WM_SERVICE_STATE, 3, c.viewers);
    EXPECT_EQ(window->StatusText(1), " " + QString::number(c.viewers) + " " + T(c.key));
  }
  // This literal check confirms the loaded Russian text itself, not only the choice of key.
  EXPECT_EQ(window->StatusText(1).toStdString(), " 22 мобильных клиента подключены");
  // The longer words fit: the count's panel is as wide as its text and lies inside the status bar.
  QStatusBar* bar = window->statusBar();
  // activate() lays out the bar now, so the label sizes are settled before they are measured.
  bar->layout()->activate();
  QLabel* count = nullptr;
  // The count label is found by its text, which must equal StatusText(1).
  for (QLabel* label : bar->findChildren<QLabel*>()) {
    if (label->text() == window->StatusText(1)) count = label;
  }
  ASSERT_NE(count, nullptr);
  EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()));
  EXPECT_LE(count->geometry().right(), bar->contentsRect().right());
}

// The decisions are DecideServiceStateDisplay's and ViewerCountText's (unit tested); here a report
// reaches the status panels and the button, in both directions.
TEST_F(MainWindowTest, ServiceStateDisplay) {
  GoToWorkingState();
  // lParam carries the viewer count, and 5 viewers in English take cli_3.
  window->HandleMessage(WM_SERVICE_STATE, 3, 5);
  EXPECT_EQ(window->StatusText(0), " " + T("sta_6"));
  EXPECT_EQ(window->StatusText(1), " 5 " + T("cli_3"));
  EXPECT_TRUE(window->OnOffButton()->isEnabled());
  EXPECT_EQ(window->OnOffButton()->text(), T("sta_6"));
  EXPECT_EQ(window->OnOffButton()->toolTip(), T("sta_13"));
  EXPECT_EQ(window->OnOffState().ImageIndex(), 0);

  // A state-4 report with -1 viewers leaves the count panel as a single space and disables the
  // button.
  window->HandleMessage(WM_SERVICE_STATE, 4, -1);
  EXPECT_EQ(window->StatusText(0), " " + T("sta_5"));
  EXPECT_EQ(window->StatusText(1), " ");
  EXPECT_FALSE(window->OnOffButton()->isEnabled());

  // The camera page refreshes after every state report unless the tracker says it is passive.
  const auto before = camerasPage->messages.size();
  // With passive set, the report does not reach the camera page; with it cleared, the page gets
  // the report once, under its own code.
  status.passive = true;
  window->HandleMessage(WM_SERVICE_STATE, 2, -1);
  EXPECT_EQ(camerasPage->messages.size(), before);
  status.passive = false;
  window->HandleMessage(WM_SERVICE_STATE, 2, -1);
  ASSERT_EQ(camerasPage->messages.size(), before + 1);
  EXPECT_EQ(camerasPage->messages.back().code, WM_SERVICE_STATE);
}

TEST_F(MainWindowTest, FailureAndOnlineDriveThePopup) {
  GoToWorkingState();
  status.popup.clear();
  // Starting from on-line means the failure report must also clear the on-line text.
  window->HandleMessage(WM_SERVICE_STATE, 3, 0);
  status.failurePopup = true;
  // The window clears failurePopup and queues sta_4 with the icoE prefix into status.popup.
  window->HandleMessage(WM_SERVICE_STATE, 1, -1);
  EXPECT_FALSE(status.failurePopup);
  EXPECT_EQ(status.popup, "icoE" + Text("sta_4"));
  EXPECT_EQ(window->StatusText(0), " ") << "the popup tells it; no stale on-line text stays";

  // WM_POPUP reads status.popup, opens the messenger and takes the icon from the prefix.
  window->HandleMessage(WM_POPUP, 0, 0);
  EXPECT_TRUE(window->Messenger()->IsOpen());
  EXPECT_EQ(window->Messenger()->Icon(), NoticeIcon::kError);
  EXPECT_TRUE(status.popup.empty()) << "taken on reading";

  status.failurePopup = true;
  // While failurePopup is set, a state-4 report leaves the open popup alone; only the return to
  // state 3 closes it.
  window->HandleMessage(WM_SERVICE_STATE, 4, -1);
  EXPECT_TRUE(window->Messenger()->IsOpen()) << "kept while a failure popup is pending";
  status.failurePopup = false;
  window->HandleMessage(WM_SERVICE_STATE, 3, 0);
  EXPECT_FALSE(window->Messenger()->IsOpen()) << "closed by the change to on-line";

  // The service reports its state after every status reply: a message that comes while it is on
  // line stays through those reports, and through a change to off-line, until it comes back.
  status.popup = "icoENetwork camera #1 stopped sending pictures.";
  window->HandleMessage(WM_POPUP, 0, 0);
  // Three on-line reports in a row must not close a popup that opened while on-line; only a change
  // back to on-line after an off-line spell does.
  for (int report = 0; report < 3; ++report) window->HandleMessage(WM_SERVICE_STATE, 3, 0);
  EXPECT_TRUE(window->Messenger()->IsOpen());
  EXPECT_EQ(window->Messenger()->Message(), "Network camera #1 stopped sending pictures.");
  EXPECT_EQ(window->StatusText(0), " " + T("sta_6"));
  window->HandleMessage(WM_SERVICE_STATE, 2, -1);
  window->HandleMessage(WM_SERVICE_STATE, 2, -1);
  EXPECT_TRUE(window->Messenger()->IsOpen());
  window->HandleMessage(WM_SERVICE_STATE, 3, 0);
  EXPECT_FALSE(window->Messenger()->IsOpen());
}

TEST_F(MainWindowTest, UnregisteredComputerShowsRegistrationPage) {
  // The width with the preview is kept to compare against the narrowed width and the width
  // restored later.
  const int wideWidth = window->width();
  // A gate report with gateShown false puts the window on the account pages and shows it.
  status.gateShown = false;
  window->HandleMessage(WM_GATE_STATE, 0, 0);
  EXPECT_EQ(window->GetRegistrationState(), RegistrationState::kAccountPages);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->RegTitle()->text(), T("reg_2"));
  EXPECT_FALSE(window->PreviewVisible());
  EXPECT_TRUE(window->windowTitle().endsWith(" - " + T("set_2")));
  EXPECT_FALSE(window->OnOffButton()->isVisible());
  EXPECT_FALSE(window->HotKey("ActionShowCam1")->isEnabled());
  EXPECT_EQ(window->PageControl()->tabText(0), T("reg_1_1"));

  // The posted registration-frame message replaces the placeholder on the same sheet.
  EXPECT_TRUE(registrationPage.isNull());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !registrationPage.isNull(); }, kDeadlineMs));
  // The page registered under kRegistration is the one that arrived, and its sheet is current.
  EXPECT_EQ(window->Page(PageKind::kRegistration), registrationPage.data());
  EXPECT_EQ(window->PageControl()->currentWidget(), registrationPage->parentWidget());

  // No gap where the preview was: the window narrows and the pages take its whole width.
  EXPECT_LT(window->width(), wideWidth);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window->PageControl()->width() == window->centralWidget()->width(); },
      kDeadlineMs))
      << window->PageControl()->width() << " of " << window->centralWidget()->width();

  // A failed registration lets the page take its input again; success needs nothing.
  window->HandleMessage(WM_REGISTRATION_RESULT, 0, 0);
  window->HandleMessage(WM_REGISTRATION_RESULT, 1, 0);
  // Only the failure result, wParam 0, is forwarded to the page.
  ASSERT_EQ(registrationPage->messages.size(), 1u);
  EXPECT_EQ(registrationPage->messages[0].code, WM_REGISTRATION_RESULT);

  // Registered: the page goes, the camera pages come, the window widens again.
  WriteSetting(cfg::kBoundDesktopId, "42");
  GoToWorkingState();
  EXPECT_TRUE(registrationPage.isNull());
  EXPECT_EQ(window->GetRegistrationState(), RegistrationState::kWorking);
  EXPECT_EQ(window->width(), wideWidth);
  EXPECT_TRUE(window->PreviewVisible());
  EXPECT_FALSE(window->windowTitle().endsWith(" - " + T("set_2")));
  EXPECT_EQ(window->RegNum()->text(), "Office desk");
  EXPECT_FALSE(window->RegNum()->isHidden());
  EXPECT_EQ(window->RegTitle()->text(), T("sta_1"));
  EXPECT_FALSE(camerasPage.isNull());
  EXPECT_FALSE(recordingsPage.isNull());
  EXPECT_TRUE(window->OnOffButton()->isVisible());
  EXPECT_TRUE(window->HotKey("ActionShowCam1")->isEnabled());
  EXPECT_TRUE(gate.IsOpen());
}

TEST_F(MainWindowTest, LocalSignInGoesThroughTheAccountPage) {
  // needsSignIn makes the working-state step stop at the account page, and the earlier state-2
  // report is kept as the sta_9 popup.
  needsSignIn = true;
  window->HandleMessage(WM_SERVICE_STATE, 2, -1);
  GoToWorkingState();
  EXPECT_EQ(window->GetRegistrationState(), RegistrationState::kAccountPages);
  ASSERT_FALSE(accountPage.isNull());
  EXPECT_EQ(status.popup, Text("sta_9")) << "the service state is queued as a popup";
  EXPECT_EQ(
      window->PageControl()->tabText(window->PageControl()->indexOf(accountPage->parentWidget())),
      T("reg_1_2"));

  // A failed result, wParam 0, goes to the page and keeps the account pages; a success with the
  // gate closed drops the page, moves to working state and opens the gate.
  window->HandleMessage(WM_ACCOUNT_RESULT, 0, 0);
  ASSERT_EQ(accountPage->messages.size(), 1u);
  EXPECT_EQ(accountPage->messages[0].wParam, 0u);
  EXPECT_EQ(window->GetRegistrationState(), RegistrationState::kAccountPages);

  gate.SetOpen(false);
  window->HandleMessage(WM_ACCOUNT_RESULT, 1, 0);
  EXPECT_TRUE(accountPage.isNull());
  EXPECT_EQ(window->GetRegistrationState(), RegistrationState::kWorking);
  EXPECT_TRUE(gate.IsOpen()) << "leaving the account pages opens the interface gate";
  EXPECT_FALSE(camerasPage.isNull());
}

TEST_F(MainWindowTest, RegisteredAfterRegistrationPageAsksForSignIn) {
  // The registration page comes first; a working state that then needs sign-in drops it, queues
  // reg_4 as the popup and shows the account page.
  status.gateShown = false;
  window->HandleMessage(WM_GATE_STATE, 0, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !registrationPage.isNull(); }, kDeadlineMs));
  needsSignIn = true;
  status.popup.clear();
  GoToWorkingState();
  EXPECT_TRUE(window->Page(PageKind::kRegistration) == nullptr);
  EXPECT_EQ(status.popup, Text("reg_4"));
  EXPECT_FALSE(accountPage.isNull());
}

TEST_F(MainWindowTest, StartedAtLogonStaysInTheTray) {
  // Started at logon, the window reaches working state without showing; a second window, with
  // atLogon cleared, shows itself on the gate report alone.
  status.atLogon = true;
  GoToWorkingState();
  EXPECT_EQ(window->GetRegistrationState(), RegistrationState::kWorking);
  EXPECT_FALSE(window->isVisible());
  status.atLogon = false;
  auto second = std::make_unique<MainWindow>(&host, MainWindowHooks{});
  second->AttachServiceLink(&status, &gate);
  second->HandleMessage(WM_GATE_STATE, 0, 0);
  EXPECT_TRUE(second->isVisible());
}

TEST_F(MainWindowTest, ServiceRunningStartsServiceAndFollowsItInTheFrames) {
  GoToWorkingState();
  // A button inside the camera page's content is used to check that the page frames follow the
  // service's presence.
  auto* button = new QPushButton(camerasPage->Content());
  class Dialog : public ToolDialog {
   public:
    void ApplyTexts() override {}
  };
  // QPointer becomes null when the dialog is deleted, so the test can see that the window closed
  // it.
  QPointer<Dialog> dialog = new Dialog;

  status.present = false;
  // With present false, the host is asked to start the service, the page content is disabled and
  // open tool dialogs are closed.
  window->HandleMessage(WM_SERVICE_RUNNING, 0, 0);
  EXPECT_EQ(host.calls.back(), "start");
  EXPECT_FALSE(button->isEnabled());
  // The dialog's deletion is deferred, so deferred deletes are run before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull()) << "dialogs close when the service goes";

  status.present = true;
  window->HandleMessage(WM_SERVICE_RUNNING, 0, 0);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(window->PageControl()->isEnabled());
}

TEST_F(MainWindowTest, MessagesReachTheirPagesDialogsAndPreview) {
  GoToWorkingState();
  // The camera-page messages carry wParam 1, so the test can check that the first arrives
  // unchanged.
  for (uint32_t code : {WM_CAMERA_LISTS, WM_DEVICE_SETTINGS, WM_VIDEO_INPUTS})
    window->HandleMessage(code, 1, 0);
  for (uint32_t code : {WM_RECORD_LIST, WM_RECORD_PARAMETERS, WM_RELIST_RECORDINGS})
    window->HandleMessage(code, 0, 0);
  for (uint32_t code : {WM_PICTURE_DONE, WM_PICTURE_TILE, WM_PREVIEW_CONTROL, WM_PREVIEW_TEXT})
    window->HandleMessage(code, 0, 0);
  // An unknown code is dropped and appears in none of the lists below.
  window->HandleMessage(WM_USER + 17, 0, 0);

  // State reports are filtered out because the camera page also gets them during GoToWorkingState.
  auto codes = [](const SpyPage& page) {
    std::vector<uint32_t> c;
    for (const auto& m : page.messages) {
      if (m.code != WM_SERVICE_STATE) c.push_back(m.code);
    }
    return c;
  };
  EXPECT_EQ(codes(*camerasPage),
            (std::vector<uint32_t>{WM_CAMERA_LISTS, WM_DEVICE_SETTINGS, WM_VIDEO_INPUTS}));
  EXPECT_EQ(camerasPage->messages[0].wParam, 1u);
  EXPECT_EQ(codes(*recordingsPage),
            (std::vector<uint32_t>{WM_RECORD_LIST, WM_RECORD_PARAMETERS, WM_RELIST_RECORDINGS}));
  EXPECT_EQ(previewCodes, (std::vector<uint32_t>{WM_PICTURE_DONE, WM_PICTURE_TILE,
                                                 WM_PREVIEW_CONTROL, WM_PREVIEW_TEXT}));

  // A tool dialog that overrides HandleServiceMessage receives the motion-level and schedule
  // messages.
  class Viewer : public ToolDialog {
   public:
    void ApplyTexts() override {}
    bool HandleServiceMessage(uint32_t code, uintptr_t, intptr_t) override {
      codes.push_back(code);
      return true;
    }
    std::vector<uint32_t> codes;
  };
  Viewer viewer;
  // The viewer lives on the stack, so delete-on-close is turned off to keep a close from deleting
  // it.
  viewer.setAttribute(Qt::WA_DeleteOnClose, false);
  window->HandleMessage(WM_MOTION_LEVELS, 0, 0);
  window->HandleMessage(WM_SCHEDULE, 0, 0);
  EXPECT_EQ(viewer.codes, (std::vector<uint32_t>{WM_MOTION_LEVELS, WM_SCHEDULE}));
}

TEST_F(MainWindowTest, GateOpenersRestartAndCursor) {
  // WM_RECORDING_STATE and WM_READY each open a closed gate.
  for (uint32_t code : {WM_RECORDING_STATE, WM_READY}) {
    gate.SetOpen(false);
    window->HandleMessage(code, 0, 0);
    EXPECT_TRUE(gate.IsOpen()) << code;
  }
  window->HandleMessage(WM_RESTART_SERVICE, 0, 0);
  EXPECT_EQ(host.calls.back(), "stop restart");

  // Two override cursors are stacked, so WM_NORMAL_CURSOR must remove every one, not only the top
  // one.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  window->HandleMessage(WM_NORMAL_CURSOR, 0, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, MessageBoxTakesIconFromPrefix) {
  struct Case {
    std::string text;
    QMessageBox::Icon icon;
    QString shown;
  };
  // icoW gives a warning and icoE a critical icon, and each is cut from the text; for icoXy only
  // "ico" is cut, leaving "Xy" with the information icon, and unprefixed text is shown whole.
  const Case cases[] = {
      {"icoWDisc nearly full", QMessageBox::Warning, "Disc nearly full"},
      {"icoEFailed", QMessageBox::Critical, "Failed"},
      {"icoXy", QMessageBox::Information, "Xy"},
      {"plain", QMessageBox::Information, "plain"},
  };
  for (const auto& c : cases) {
    status.notice = c.text;
    window->HandleMessage(WM_MESSAGE_BOX, 0, 0);
    ASSERT_FALSE(MessageBoxes::History().empty());
    EXPECT_EQ(MessageBoxes::History().back().icon, c.icon) << c.text;
    EXPECT_EQ(MessageBoxes::History().back().text, c.shown);
    EXPECT_EQ(MessageBoxes::History().back().title, T("applicationTitle"));
    EXPECT_TRUE(status.notice.empty());
  }
}

TEST_F(MainWindowTest, PopupIsWideOnlyWithThePreview) {
  std::string words;
  // Fifteen words make a message that wraps once in the narrow popup and not at all in the wide
  // one.
  for (int i = 0; i < 15; ++i) words += "word" + std::to_string(i) + " ";
  status.gateShown = false;
  window->HandleMessage(WM_GATE_STATE, 0, 0);
  // The RN tag marks the popup that ShowServicePresentNotice closes later.
  status.popup = "RN" + words;
  window->HandleMessage(WM_POPUP, 0, 0);
  EXPECT_EQ(window->Messenger()->Message().count('\n'), 1) << "narrow without the preview";
  GoToWorkingState();
  EXPECT_EQ(window->Messenger()->Message().count('\n'), 0) << "re-wrapped wide";
  window->ShowServicePresentNotice();
  EXPECT_FALSE(window->Messenger()->IsOpen()) << "the RN popup goes when the service runs";
}

TEST_F(MainWindowTest, ServiceStartAndStopProceduresDriveTheWindow) {
  GoToWorkingState();
  // Starting the service closes the gate, sets a busy cursor and blanks the count panel; the
  // WM_NORMAL_CURSOR that follows clears the cursor before the next steps.
  window->ShowServiceStarting(" " + Text("sta_3"));
  EXPECT_FALSE(gate.IsOpen());
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(window->StatusText(0), " " + T("sta_3"));
  EXPECT_EQ(window->StatusText(1), "");
  window->HandleMessage(WM_NORMAL_CURSOR, 0, 0);

  window->ActivatePage(PageKind::kRecordings);
  status.popup = "icoWsomething";
  window->HandleMessage(WM_POPUP, 0, 0);
  // BeginServiceStop(true) returns to the cameras page and closes the open popup.
  window->BeginServiceStop(true);
  EXPECT_EQ(window->PageControl()->currentWidget(), camerasPage->parentWidget());
  EXPECT_FALSE(window->Messenger()->IsOpen());
  auto* button = new QPushButton(camerasPage->Content());
  // ServiceGoingAway disables the page content, and DisablePageArea disables the whole page
  // control.
  window->ServiceGoingAway();
  EXPECT_FALSE(button->isEnabled());
  window->DisablePageArea();
  EXPECT_FALSE(window->PageControl()->isEnabled());

  // The call with 2 and 9 shows app_10 followed by two dots and a countdown of 9; after
  // BeginServiceStop(false), the call with 0 and 12 shows app_9 instead.
  window->ShowStopWaiting(2, 9);
  auto* panel = window->findChild<QWidget*>("waitingPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->findChild<QLabel*>("waitingLabel")->text(), T("app_10") + "..");
  EXPECT_EQ(panel->findChild<QLabel*>("countdownLabel")->text(), T("app_11") + ": 9");
  window->HideStopWaiting();
  EXPECT_FALSE(panel->isVisible());

  window->BeginServiceStop(false);
  window->ShowStopWaiting(0, 12);
  EXPECT_EQ(panel->findChild<QLabel*>("waitingLabel")->text(), T("app_9"));
  window->HandleMessage(WM_NORMAL_CURSOR, 0, 0);
}

TEST_F(MainWindowTest, TrayAnimationAndBringToFront) {
  // Called directly, the tray animation commands in wParam take effect at once, with no wait.
  window->HandleMessage(WM_NULL, kTrayAnimationStart, 0);
  EXPECT_TRUE(window->Tray()->Animated());
  window->HandleMessage(WM_NULL, kTrayAnimationStop, 0);
  EXPECT_FALSE(window->Tray()->Animated());

  // In state 0, bring-to-front raises the account dialog and leaves the window hidden; in working
  // state after a logon start, it shows the window.
  window->HandleMessage(WM_BRING_TO_FRONT, 0, 0);
  EXPECT_EQ(accountRaised, 1) << "state 0: the account dialog comes to the front";
  EXPECT_FALSE(window->isVisible());
  status.atLogon = true;
  GoToWorkingState();
  EXPECT_FALSE(window->isVisible());
  window->HandleMessage(WM_BRING_TO_FRONT, 0, 0);
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace orvane
