/*
 * Drives a MainWindow built by the MainWindowTest fixture through user commands and checks their
 * effects on what the fixture records: host.calls for stop, restart and enqueue requests,
 * MessageBoxes for queued answers and shown boxes, shell.opened for opened folders and pages, and
 * the settings store. Most tests first call GoToWorkingState so the camera and recordings pages
 * exist. Any question the window asks must be answered with MessageBoxes::QueueAnswer before the
 * action that asks it. Some tests reach the window's message loop through the window registry or
 * from another thread, then wait with QTest::qWaitFor for up to kDeadlineMs.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/event_log.h"
#include "base/product.h"
#include "mainwindow/gui/tray_icon.h"
#include "platform/window_registry.h"
#include "support/main_window_fixture.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

using test::MainWindowTest;
using PageKind = MainWindow::PageKind;
using test::kDeadlineMs;

TEST_F(MainWindowTest, ClosingAnsweredNoKeepsEverythingRunning) {
  GoToWorkingState();
  // The queued No is used by the quit question that close() raises, so close() refuses: the window
  // stays up and nothing reaches the host.
  MessageBoxes::QueueAnswer(QMessageBox::No);
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(host.calls.empty());
  ASSERT_EQ(MessageBoxes::History().size(), 1u);
  EXPECT_EQ(MessageBoxes::History()[0].text, Q(Text("newreg_msg_quit_promt_app")));
  EXPECT_EQ(MessageBoxes::History()[0].icon, QMessageBox::Question);

  // A second close answered Yes goes through, with one host call that stops and exits, and the
  // tray icon is taken away.
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  EXPECT_TRUE(window->close());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"stop exit"}));
  EXPECT_FALSE(window->Tray()->Active());
}

TEST_F(MainWindowTest, CloseRequestFromAnotherPanelReachesAHiddenWindow) {
  // A later copy started with the stop switch finds the panel in the window registry and posts it
  // WM_CLOSE while the panel sits hidden in the tray.
  ASSERT_TRUE(window->RegisterWindow());
  // Minimising puts the window into the tray and hides it, so the close request below must reach a
  // window that is not visible.
  window->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kDeadlineMs));
  const auto found = FindWindow(kMainWindowClass);
  ASSERT_TRUE(found.has_value());
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  // The post is asynchronous, hence the wait for the host call; the queued Yes answers the quit
  // question the WM_CLOSE raises.
  ASSERT_TRUE(PostWindowMessage(*found, WM_CLOSE, 0, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host.calls.empty(); }, kDeadlineMs));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"stop exit"}));
}

TEST_F(MainWindowTest, UpdateCheckDoesNotNest) {
  // The check runs its own modal windows; a timer tick inside them must not start another.
  int calls = 0;
  // w is set only after construction, and the hook captures it by reference; the hook calls back
  // into CheckForUpdates while the outer check is still running.
  MainWindow* w = nullptr;
  MainWindowHooks hooks;
  hooks.checkForUpdates = [&](bool, bool) {
    ++calls;
    w->CheckForUpdates(true, false);
  };
  window = std::make_unique<MainWindow>(&host, std::move(hooks));
  w = window.get();
  // Each outer call reaches the hook once, and the nested call from inside the hook must return
  // without reaching it; a nested call that went through would recurse without end.
  window->CheckForUpdates(false, false);
  window->CheckForUpdates(false, false);
  EXPECT_EQ(calls, 2);
}

TEST_F(MainWindowTest, ExitFromTheTrayMenuAsksToo) {
  GoToWorkingState();
  MessageBoxes::QueueAnswer(QMessageBox::No);
  // The tray's exit item raises the same quit question as close(); answered No, the window stays
  // shown and exactly one box is in the history.
  window->MenuAction("TrayExit")->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(MessageBoxes::History().size(), 1u);
}

TEST_F(MainWindowTest, LogoutClearsTheAccountAndRestarts) {
  WriteSetting(cfg::kEmail, "someone@example.com");
  // Answered No, logout changes nothing: no host call, the stored email kept, no password
  // forgotten.
  MessageBoxes::QueueAnswer(QMessageBox::No);
  window->MenuAction("Logout")->trigger();
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(ReadSetting(cfg::kEmail), "someone@example.com");
  EXPECT_EQ(passwordsForgotten, 0);

  // Answered Yes, the email setting is emptied, passwordsForgotten rises once and the host is
  // asked to restart the panel.
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  window->MenuAction("Logout")->trigger();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"restart panel"}));
  EXPECT_EQ(ReadSetting(cfg::kEmail), "");
  EXPECT_EQ(passwordsForgotten, 1) << "the remembered password goes with the account";
}

TEST_F(MainWindowTest, GalleryIsCreatedAndOpenedHelpPagesGoToTheSite) {
  // The path ends in a slash, and that exact string is what the shell is expected to open.
  const std::string gallery = (env.dataFolder() / "Pictures").string() + "/";
  WriteSetting(cfg::kGalleryDir, gallery);
  window->MenuAction("Gallery")->trigger();
  EXPECT_TRUE(std::filesystem::is_directory(gallery));
  // Made as the service makes it: closed to users outside the data folder's group.
  EXPECT_EQ(std::filesystem::status(gallery).permissions(), std::filesystem::perms(0750));
  window->MenuAction("FAQ")->trigger();
  window->MenuAction("Support")->trigger();
  // One entry per trigger, in order: the gallery folder, an address ending in /en/help for FAQ,
  // and an https address for Support.
  ASSERT_EQ(shell.opened.size(), 3u);
  EXPECT_EQ(shell.opened[0], gallery);
  EXPECT_TRUE(shell.opened[1].ends_with("/en/help")) << shell.opened[1];
  EXPECT_TRUE(shell.opened[2].starts_with("https://")) << shell.opened[2];

  // A gallery folder that cannot be made is logged.
  WriteSetting(cfg::kGalleryDir, "/proc/no/such/folder/");
  window->MenuAction("Gallery")->trigger();
  // The failure is read back from the panel log file, and the expected entry must match the logged
  // text exactly.
  std::ifstream log(env.panelLog());
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("Main App - View Galery"), std::string::npos) << text;
}

TEST_F(MainWindowTest, DownloadWindowOnceThenStartupUpdateCheck) {
  // With kForceOnStart set, the fixture's download hook counts in downloadShown and its update
  // hook records each argument pair in updateChecks.
  WriteSetting(cfg::kForceOnStart, true);
  GoToWorkingState();
  // The download window comes first; the update check runs after it closed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !updateChecks.empty(); }, kDeadlineMs));
  EXPECT_EQ(downloadShown, 1);
  // The download window runs once, and its setting is stored as "0" so the next start does not
  // show it.
  EXPECT_EQ(ReadSetting(cfg::kDownloadClientWindow), "0");
  ASSERT_EQ(updateChecks.size(), 1u);
  // Both flags are true on this start; the next start below, without kForceOnStart, gives true and
  // false, and the setting is cleared here.
  EXPECT_EQ(updateChecks[0], std::pair(true, true));
  EXPECT_FALSE(ReadSetting(cfg::kForceOnStart));

  // The next start shows no download window and checks without forcing.
  window.reset();
  downloadShown = 0;
  updateChecks.clear();
  MakeWindow();
  GoToWorkingState();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !updateChecks.empty(); }, kDeadlineMs));
  EXPECT_EQ(downloadShown, 0);
  EXPECT_EQ(updateChecks, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST_F(MainWindowTest, DeferredActionsThatDoNotExistKeepTheirSettings) {
  // With empty hooks there is neither a download window nor an update check, so the deferred steps
  // must leave kDownloadClientWindow at "1" and kForceOnStart set.
  MainWindowHooks hooks;
  window = std::make_unique<MainWindow>(&host, std::move(hooks));
  window->AttachServiceLink(&status, &gate);
  WriteSetting(cfg::kForceOnStart, true);
  GoToWorkingState();
  ASSERT_TRUE(window->isVisible());
  // RunPostedEvents runs the posted deferred steps before the settings are read.
  ASSERT_TRUE(test::RunPostedEvents());
  EXPECT_EQ(ReadSetting(cfg::kDownloadClientWindow), "1");
  EXPECT_TRUE(ReadSetting(cfg::kForceOnStart));
}

TEST_F(MainWindowTest, DeferredActionsWaitForAVisibleWindow) {
  // Started at logon, the window stays in the tray, so both deferred actions stay pending instead
  // of running against a hidden window.
  status.atLogon = true;
  GoToWorkingState();
  ASSERT_TRUE(test::RunPostedEvents());
  EXPECT_EQ(downloadShown, 0);
  EXPECT_TRUE(window->DownloadWindowPending());
  EXPECT_TRUE(window->UpdateCheckPending());
  // Showing from the tray releases them: the download window has run by the time the update check
  // stops being pending.
  window->ShowFromTray();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->UpdateCheckPending(); }, kDeadlineMs));
  EXPECT_EQ(downloadShown, 1);
  EXPECT_FALSE(window->DownloadWindowPending());
}

TEST_F(MainWindowTest, HotKeysRespectToolWindowsAndPages) {
  GoToWorkingState();
  QWidget about;
  // While a registered tool window is visible, UpdateHotKeys turns the camera keys off, yet
  // ActionShowOptions still runs and opens the options with true.
  window->RegisterToolWindow(&about);
  about.show();
  window->UpdateHotKeys();
  EXPECT_FALSE(window->HotKey("ActionShowCam1")->isEnabled());
  // RunHotKey on a disabled key does nothing, so the preview hook gets no key.
  window->RunHotKey("ActionShowCam1");
  EXPECT_TRUE(previewKeys.empty()) << "hot key 1 does nothing while the About box is open";
  window->RunHotKey("ActionShowOptions");
  EXPECT_EQ(optionsOpened, (std::vector<bool>{true}));

  about.hide();
  window->UpdateHotKeys();
  EXPECT_TRUE(window->HotKey("ActionShowCam1")->isEnabled());
  window->RunHotKey("ActionShowCam1");
  // With the box hidden, preview keys reach the preview hook in the order they were run.
  window->RunHotKey("ActionSnapshot");
  EXPECT_EQ(previewKeys, (std::vector<std::string>{"ActionShowCam1", "ActionSnapshot"}));

  // Page-bound keys reach only the active page; elsewhere they are off and the page's controls
  // get the key.
  window->ActivatePage(PageKind::kCameras);
  // On the cameras page the camera-bound ActionShowMD is on and the recordings-bound
  // ActionCursorUp is off; ActionPlayerStart run here reaches no page.
  EXPECT_TRUE(window->HotKey("ActionShowMD")->isEnabled());
  EXPECT_FALSE(window->HotKey("ActionCursorUp")->isEnabled());
  window->RunHotKey("ActionShowMD");
  window->RunHotKey("ActionPlayerStart");
  EXPECT_EQ(camerasPage->hotKeys, (std::vector<std::string>{"ActionShowMD"}));
  // ActionSwitchCameraRecords makes the recordings sheet current, which flips which page-bound
  // keys are enabled.
  window->RunHotKey("ActionSwitchCameraRecords");
  EXPECT_EQ(window->PageControl()->currentWidget(), recordingsPage->parentWidget());
  EXPECT_TRUE(window->HotKey("ActionCursorUp")->isEnabled());
  EXPECT_FALSE(window->HotKey("ActionShowMD")->isEnabled());
  window->RunHotKey("ActionPlayerStart");
  window->RunHotKey("ActionShowMD");
  EXPECT_EQ(recordingsPage->hotKeys, (std::vector<std::string>{"ActionPlayerStart"}));

  // The key itself reaches the action through the window's shortcut.
  EXPECT_EQ(window->HotKey("ActionShowCamMulti")->shortcut(), QKeySequence(Qt::Key_QuoteLeft));
  EXPECT_EQ(window->HotKey("ActionSnapshot")->shortcut(), QKeySequence("Ctrl+S"));
}

TEST_F(MainWindowTest, PageChangeRefusedWhileBusy) {
  GoToWorkingState();
  window->ActivatePage(PageKind::kCameras);
  // A closed gate means the interface is busy, and a user page change is turned back to the
  // cameras sheet.
  gate.SetOpen(false);
  window->PageControl()->setCurrentWidget(recordingsPage->parentWidget());
  EXPECT_EQ(window->PageControl()->currentWidget(), camerasPage->parentWidget());
  gate.SetOpen(true);
  window->PageControl()->setCurrentWidget(recordingsPage->parentWidget());
  EXPECT_EQ(window->PageControl()->currentWidget(), recordingsPage->parentWidget());

  // The window's own page changes (the restart shows the cameras page) are not refused.
  gate.SetOpen(false);
  // BeginServiceStop(true) moves to the cameras page itself even with the gate closed, while a
  // later user change is still refused.
  window->BeginServiceStop(true);
  EXPECT_EQ(window->PageControl()->currentWidget(), camerasPage->parentWidget());
  window->PageControl()->setCurrentWidget(recordingsPage->parentWidget());
  EXPECT_EQ(window->PageControl()->currentWidget(), camerasPage->parentWidget());
}

TEST_F(MainWindowTest, OnOffButtonQueuesTheOppositeState) {
  GoToWorkingState();
  // The click queues the opposite of the last report: after a state-3 report it enqueues PO1, and
  // after a state-2 report with status.offline set it enqueues PO0.
  window->HandleMessage(WM_SERVICE_STATE, 3, 0);
  window->OnOffButton()->click();
  status.offline = true;
  window->HandleMessage(WM_SERVICE_STATE, 2, -1);
  window->OnOffButton()->click();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"enqueue PO1", "enqueue PO0"}));
}

TEST_F(MainWindowTest, TrayClicksByState) {
  // Before GoToWorkingState the window is in state 0: button 0 raises the account dialog once,
  // button 1 does nothing, and the window stays hidden.
  window->TrayClick(0, {10, 10});
  window->TrayClick(1, {10, 10});
  EXPECT_EQ(accountRaised, 1) << "state 0 counts only the left button";
  EXPECT_FALSE(window->isVisible());

  // Every showing and hiding reaches the program, which tells the poller whether the pictures
  // are watched.
  const auto reported = [&] { return host.visibility.empty() ? -1 : int(host.visibility.back()); };
  status.atLogon = true;
  GoToWorkingState();
  EXPECT_EQ(reported(), -1) << "started at logon, the window stays in the tray";
  window->TrayClick(0, {10, 10});
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(reported(), 1);
  window->MenuAction("ShowHide")->trigger();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(reported(), 0);

  // Minimising puts the window away into the tray.
  window->ShowFromTray();
  EXPECT_EQ(reported(), 1);
  // Minimising takes effect asynchronously, so the test waits for the window to hide before it
  // checks the report.
  window->showMinimized();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kDeadlineMs));
  EXPECT_EQ(reported(), 0);
  // A tray click brings back a window that was minimised into the tray in normal, not minimised,
  // state.
  window->TrayClick(0, {10, 10});
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  EXPECT_EQ(reported(), 1);
}

TEST_F(MainWindowTest, SendFromAnotherThreadRunsOnTheWindowThread) {
  GoToWorkingState();
  // done is atomic because the poller thread writes it while the wait loop on the test thread
  // reads it.
  std::atomic<bool> done = false;
  std::thread poller([&] {
    window->Send(WM_CAMERA_LISTS, 1, 0);
    window->Post(WM_RECORD_LIST, 0, 0);
    done = true;
  });
  // The wait keeps the test thread's event loop running; without it, a Send waiting on the window
  // thread could never be handled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kDeadlineMs));
  poller.join();
  // Send returns once the page has handled the message; the posted one follows.
  ASSERT_FALSE(camerasPage->messages.empty());
  EXPECT_EQ(camerasPage->messages.back().code, WM_CAMERA_LISTS);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !recordingsPage->messages.empty(); }, kDeadlineMs));
  EXPECT_EQ(recordingsPage->messages.back().code, WM_RECORD_LIST);
}

TEST_F(MainWindowTest, LocalServicePostsThroughTheWindowRegistry) {
  // Registering makes the window findable by kMainWindowClass, listed under the window's own
  // title.
  ASSERT_TRUE(window->RegisterWindow());
  const auto found = FindWindow(kMainWindowClass);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->title, window->windowTitle().toStdString());
  // WM_NULL with kTrayAnimationStart or kTrayAnimationStop in wParam switches the tray animation;
  // posting is asynchronous, hence the waits.
  ASSERT_TRUE(PostWindowMessage(*found, WM_NULL, kTrayAnimationStart, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Tray()->Animated(); }, kDeadlineMs));
  ASSERT_TRUE(PostWindowMessage(*found, WM_NULL, kTrayAnimationStop, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Tray()->Animated(); }, kDeadlineMs));
}

}  // namespace
}  // namespace orvane
