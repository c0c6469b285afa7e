#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/window_messages.h"
#include "mainwindow/deferred_actions.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "mainwindow/hot_keys.h"
#include "mainwindow/main_window_host.h"
#include "mainwindow/service_control_view.h"
#include "mainwindow/service_state_view.h"
#include "mainwindow/service_status_view.h"
#include "widgets/page_frame.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace orvane {

class InterfaceGate;
class PopupMessenger;
class TrayIcon;
class WaitingPanel;
class WindowRegistration;

// The control panel's main window: title strip with the on/off button, the pages of the current
// registration state, the preview panel, the popup panel and the status bar; menus, hot keys and
// the tray icon. It is the receiver of every message of the service link (IMainWindowLink).
class MainWindow : public QMainWindow, public IMainWindowLink, public IServiceControlView {
  Q_OBJECT

 public:
  enum class PageKind { kRegistration, kAccount, kCameras, kRecordings };

  MainWindow(IMainWindowHost* host, MainWindowHooks hooks, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The service link, once an account is usable (the caller keeps ownership).
  void AttachServiceLink(IServiceStatusView* status, InterfaceGate* gate);
  // Registers the window under class "MainWindow" so the local service and other copies of the
  // panel can post to it. False when the registry refused.
  bool RegisterWindow();

  // IMainWindowLink: callable from any thread.
  intptr_t Send(uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  void Post(uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  // Handles one message on the window thread.
  intptr_t HandleMessage(uint32_t code, uintptr_t wParam, intptr_t lParam);

  void LocalizeInterface();
  void SetRegistrationState(RegistrationState state);
  RegistrationState GetRegistrationState() const { return registration_; }
  // Creates the page of that kind unless it exists; returns it.
  PageFrame* ShowPage(PageKind kind);
  // Registration and account pages only; true when there was one.
  bool RemovePage(PageKind kind);
  PageFrame* Page(PageKind kind) const;
  bool ActivatePage(PageKind kind);

  void EnableHotKeys(bool on);
  void UpdateHotKeys();
  // Tool windows (schedule viewer, About box, camera and IP camera settings) block the hot keys
  // while visible; each calls UpdateHotKeys when it opens or closes.
  void RegisterToolWindow(QWidget* window);
  // Runs a hot key action by name (the key handler; also for tests).
  void RunHotKey(std::string_view action);
  QAction* HotKey(std::string_view action) const;

  // Shows the text of a language key in the title strip and remembers it; with no key the
  // remembered one again.
  void ShowTitleKey(std::string_view key = {});
  void CheckForUpdates(bool automatic, bool forced);

  // The tray icon's click: button 0 left, 1 right, at a screen position.
  void TrayClick(int button, QPoint position);
  void ShowFromTray();

  // IServiceControlView: the service start and stop procedures, on this thread.
  void ShowServiceStarting(const std::string& status) override;
  void ShowServicePresentNotice() override;
  void UpdateServiceState() override;
  void BeginServiceStop(bool restart) override;
  void ServiceGoingAway() override;
  void DisablePageArea() override;
  void ShowStopWaiting(int dots, int secondsLeft) override;
  void HideStopWaiting() override;
  void SetServiceStatusText(const std::string& text) override;
  void ShowErrorBox(const std::string& text) override;
  void ProcessMessages() override;

  // Parts shown to tests and to other areas.
  QWidget* PreviewArea() const { return previewPanel_; }
  bool PreviewVisible() const;
  PopupMessenger* Messenger() const { return messenger_; }
  TrayIcon* Tray() const { return tray_; }
  QMenu* TrayMenu() const { return trayMenu_; }
  QTabWidget* PageControl() const { return pageControl_; }
  QString StatusText(int panel) const;
  QToolButton* OnOffButton() const { return onOff_; }
  const OnOffButtonState& OnOffState() const { return onOffState_; }
  QLabel* RegTitle() const { return regTitle_; }
  QLabel* RegNum() const { return regNum_; }
  bool DownloadWindowPending() const { return deferred_.DownloadWindowPending(); }
  bool UpdateCheckPending() const { return deferred_.UpdateCheckPending(); }
  QAction* MenuAction(std::string_view name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Layout (main_window_layout.cpp).
  void BuildLayout();
  void BuildMenus();
  void BuildTray();
  void FixWindowSize(int width, int height);
  void SetPageControlHeight(int height);
  void SetPreviewShown(bool shown);
  // Pages and states (main_window_pages.cpp).
  PageFrame* CreateFrame(PageKind kind, QWidget* sheet);
  void PageChanged(int index);
  void AfterPageChange();
  void RefreshTabCaptions();
  PageFrame* ActiveFrame() const;
  void UpdateFramesByServiceState();
  void RunDeferredActions();
  void ReportVisibility();
  void QueueDeferredActions();
  // Service events (main_window_events.cpp).
  void OnRegistrationFrame();
  void OnServiceRunning();
  void OnGateState();
  void OnServiceState(uintptr_t state, intptr_t clients);
  // The status panels' texts of the last state report.
  void ShowStateTexts();
  void OnPopup();
  void OnMessageBox();
  void OnAccountResult(uintptr_t accepted);
  bool ForwardToPage(PageKind kind, uint32_t code, uintptr_t wParam, intptr_t lParam);
  void OnWindowNull(uintptr_t wParam);
  void OpenGate();
  bool ServiceRunning() const;
  bool StartedAtLogon() const;
  std::string ServiceStateText() const;
  void QueuePopup(const std::string& text);
  void SetOnOffButton(bool online, bool enabled);
  // Menus (main_window_menus.cpp).
  void OpenOptions();
  void ViewGallery();
  void Logout();
  void OpenHelpPage(std::string_view path);
  bool CanShowDownloadClient() const;
  void ShowDownloadClient();
  void OnOffClick();
  // Hot keys (main_window_hot_keys.cpp).
  void BuildHotKeys();
  bool AnyToolWindowVisible() const;
  HotKeyPage ActiveHotKeyPage() const;
  void RefreshHotKeys();
  void SwitchCamerasRecordings();

  IMainWindowHost* host_;
  MainWindowHooks hooks_;
  IServiceStatusView* status_ = nullptr;
  InterfaceGate* gate_ = nullptr;
  std::unique_ptr<WindowRegistration> windowRegistration_;

  RegistrationState registration_ = RegistrationState::kStarting;
  std::array<QPointer<PageFrame>, 4> pages_;
  std::string titleKey_;
  DeferredActions deferred_;
  bool checkingUpdates_ = false;
  bool closeConfirmed_ = false;
  bool shownBefore_ = false;
  bool hotKeysOn_ = true;
  bool stopWaitingForRestart_ = false;
  QPointer<QWidget> lastSheet_;
  OnOffButtonState onOffState_;
  // The last state report while the status panels show it, so a language switch can show its
  // texts again at once.
  bool stateTextsShown_ = false;
  std::string stateKey_;
  intptr_t stateViewers_ = -1;
  uintptr_t reportedState_ = 0;  // the service state of the last report, 0 before the first
  QList<QPointer<QWidget>> toolWindows_;

  QWidget* regStatusPanel_ = nullptr;
  QLabel* regTitle_ = nullptr;
  QLabel* regNum_ = nullptr;
  QToolButton* onOff_ = nullptr;
  QTabWidget* pageControl_ = nullptr;
  QWidget* previewPanel_ = nullptr;
  QWidget* popupPanel_ = nullptr;
  QLabel* statusPanels_[2] = {nullptr, nullptr};
  PopupMessenger* messenger_ = nullptr;
  TrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  WaitingPanel* waitingPanel_ = nullptr;
  QTimer autoCheckUpdatesTimer_;
  QList<QIcon> onOffImages_;
  QList<QAction*> hotKeys_;
  std::vector<std::pair<std::string, QAction*>> menuActions_;
  std::vector<std::pair<std::string, QMenu*>> menus_;
};

}  // namespace orvane
