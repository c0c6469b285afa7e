/*
 * Test doubles and a gtest fixture for the main window. SpyHost and SpyPage record what the window
 * asks of its host and pages, and StoredStatus answers its status queries from plain fields the
 * test sets. MainWindowTest builds a fresh MainWindow for each test, wired to these doubles and to
 * recording hook lambdas. SetUp prepares folders, localisation and message-box test mode before
 * MakeWindow. TearDown destroys the window before clearing the shell. RunPostedEvents lets a test
 * flush queued Qt work before it checks results.
 */
#pragma once

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/shell.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/main_window_host.h"
#include "mainwindow/service_status_view.h"
#include "servicelink/interface_gate.h"
#include "support/spy_shell.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "widgets/message_boxes.h"
#include "widgets/page_frame.h"

namespace orvane::test {

// The program frame as the main window sees it: records what was asked of it.
struct SpyHost : IMainWindowHost {
  // Each entry names one request, in the order made. StopLocalService's flag becomes "stop
  // restart" or "stop exit".
  std::vector<std::string> calls;
  void StartLocalService() override { calls.push_back("start"); }
  void StopLocalService(bool restart) override {
    calls.push_back(restart ? "stop restart" : "stop exit");
  }
  void StartPoller() override { calls.push_back("start poller"); }
  void StopPoller() override { calls.push_back("stop poller"); }
  void RestartControlPanel() override { calls.push_back("restart panel"); }
  void Enqueue(const std::string& command) override { calls.push_back("enqueue " + command); }
  // Kept apart from the calls: every show and hide of the window reports it.
  std::vector<bool> visibility;
  void SetMainWindowVisible(bool visible) override { visibility.push_back(visible); }
};

// The status tracker's side as a plain store the test sets up.
struct StoredStatus : IServiceStatusView {
  bool present = true;
  bool atLogon = false;
  bool offline = false;
  bool gateShown = false;
  bool passive = false;
  bool failurePopup = false;
  std::string popup;
  std::string notice;
  bool ServicePresent() const override { return present; }
  bool StartedAtLogon() const override { return atLogon; }
  bool Offline() const override { return offline; }
  bool GateShown() const override { return gateShown; }
  bool CameraFramePassive() const override { return passive; }
  bool FailurePopup() const override { return failurePopup; }
  void ClearFailurePopup() override { failurePopup = false; }
  // The Take methods hand the text over once and leave it empty, so a second take returns an empty
  // string.
  std::string TakePopupText() override { return std::exchange(popup, {}); }
  std::string TakeNoticeText() override { return std::exchange(notice, {}); }
  void SetPopupText(const std::string& text) override { popup = text; }
};

// A page that records what the main window hands it.
class SpyPage : public PageFrame {
 public:
  struct Call {
    uint32_t code;
    uintptr_t wParam;
  };
  SpyPage(QWidget* sheet, IMainWindowLink* owner, QString title)
      : PageFrame(sheet, owner), title_(std::move(title)) {
    // Called here so the title label shows the page's name from the start.
    ApplyTexts();
  }
  void ApplyTexts() override { TitleLabel()->setText(title_); }
  // Always reports the message as handled and ignores the third argument.
  bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t) override {
    messages.push_back({code, wParam});
    return true;
  }
  bool RunHotKey(std::string_view action) override {
    hotKeys.emplace_back(action);
    return true;
  }
  std::vector<Call> messages;
  std::vector<std::string> hotKeys;

 private:
  QString title_;
};

// Delivers every event posted so far: a marker posted now arrives after them, however long the
// event loop takes to get there.
inline bool RunPostedEvents() {
  // Shared, so the queued lambda can still write it after a timed-out wait has left this function.
  auto reached = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      qApp, [reached] { *reached = true; }, Qt::QueuedConnection);
  // False when the marker was not delivered within kDeadlineMs.
  return QTest::qWaitFor([reached] { return *reached; }, kDeadlineMs);
}

// A main window in an isolated data folder with recording hooks for every other area.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ResetL10n();
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
    SetShell(&shell);
    MakeWindow();
  }
  void TearDown() override {
    window.reset();
    SetShell(nullptr);
    MessageBoxes::ClearTestState();
  }

  void MakeWindow() {
    MainWindowHooks hooks;
    // Binds a title and a page slot and returns the creator the window calls. The slot is captured
    // by reference, so it must be a member that outlives the window.
    auto factory = [this](QString title, QPointer<SpyPage>& slot) {
      return [this, title, &slot](QWidget* sheet, IMainWindowLink* owner) {
        slot = new SpyPage(sheet, owner, title);
        created.push_back(title.toStdString());
        // created records the order in which the window asked for its pages.
        return slot.data();
      };
    };
    hooks.createRegistrationFrame = factory("registration", registrationPage);
    hooks.createAccountFrame = factory("account", accountPage);
    hooks.createCamerasFrame = factory("cameras", camerasPage);
    hooks.createRecordingsFrame = factory("recordings", recordingsPage);
    hooks.localUserNeedsSignIn = [this] { return needsSignIn; };
    // Only id "42" has a name, so tests can cover both a known and an unknown desktop.
    hooks.findDesktopName = [](const std::string& id) -> std::optional<std::string> {
      if (id == "42") return "Office desk";
      return std::nullopt;
    };
    // Each preview hook records what it saw and returns true.
    hooks.previewMessage = [this](uint32_t code, uintptr_t, intptr_t) {
      previewCodes.push_back(code);
      return true;
    };
    hooks.previewHotKey = [this](std::string_view action) {
      previewKeys.emplace_back(action);
      return true;
    };
    hooks.checkForUpdates = [this](bool automatic, bool forced) {
      updateChecks.push_back({automatic, forced});
    };
    hooks.showDownloadClient = [this] { ++downloadShown; };
    hooks.raiseAccountDialog = [this] { ++accountRaised; };
    hooks.openOptions = [this](bool working) { optionsOpened.push_back(working); };
    hooks.forgetAccountPassword = [this] { ++passwordsForgotten; };
    window = std::make_unique<MainWindow>(&host, std::move(hooks));
    // status and gate are declared before window, so they outlive it.
    window->AttachServiceLink(&status, &gate);
  }

  // Runs the gate report that leads to the working state.
  void GoToWorkingState() {
    status.gateShown = true;
    // The field is set first so that the status view reports the gate as shown when the message is
    // handled. processEvents then runs any work the handler queued.
    window->HandleMessage(WM_GATE_STATE, 0, 0);
    QApplication::processEvents();
  }

  IsolatedEnvironment env;
  SpyHost host;
  StoredStatus status;
  InterfaceGate gate;
  SpyShell shell;
  bool needsSignIn = false;
  // Declared after every double it points at, so its implicit destruction comes before theirs even
  // when TearDown has not run.
  std::unique_ptr<MainWindow> window;
  // Each is null until the window asks for that page, and becomes null again once the page is
  // deleted.
  QPointer<SpyPage> registrationPage, accountPage, camerasPage, recordingsPage;
  std::vector<std::string> created;
  std::vector<uint32_t> previewCodes;
  std::vector<std::string> previewKeys;
  std::vector<std::pair<bool, bool>> updateChecks;
  std::vector<bool> optionsOpened;
  int downloadShown = 0;
  int accountRaised = 0;
  int passwordsForgotten = 0;
};

}  // namespace orvane::test
