// The main window's menus, tray icon clicks, minimising to the tray and closing.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenu>
#include <QTimer>

#include "app/event_log.h"
#include "app/gui/message_boxes.h"
#include "app/l10n.h"
#include "app/product.h"
#include "app/settings.h"
#include "app/shell.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/tray_icon.h"
#include "mainwindow/gui/window_helpers.h"

namespace orvane {

void TFMain::OpenOptions() {
  if (hooks_.openOptions) hooks_.openOptions(registration_ == RegistrationState::kWorking);
}

void TFMain::ViewGallery() {
  std::string folder = ReadSetting(cfg::kGalleryDir);
  if (folder.empty()) folder = DefaultGalleryFolder();
  if (!QDir().mkpath(Q(folder)) || !OpenDocument(folder)) {
    WriteLog("Main App", "View Galery", kLogError);
  }
}

void TFMain::Logout() {
  if (!MessageBoxes::Question(this, Q(Text("newreg_logout_promt")), Q(Text("applicationTitle")))) {
    return;
  }
  if (ClearAccountConfig()) {
    if (host_ != nullptr) host_->RestartControlPanel();
  } else {
    WriteLog("Main App", "Failure to remove an existing account", kLogError);
  }
}

void TFMain::OpenHelpPage(std::string_view path) {
  if (path == "manufacturer") {
    OpenAddress("https://" + ProductValue("PRODUCT_MANUFACTURER_URL"));
    return;
  }
  OpenAddress("https://" + ProductValue("PRODUCT_HOMEPAGE_URL") + std::string(path));
}

void TFMain::ShowDownloadClient() {
  QAction* item = MenuAction("DownloadClient");
  if (item == nullptr || !item->isVisible() || !item->isEnabled()) return;
  if (hooks_.showDownloadClient) hooks_.showDownloadClient();
  QueueDeferredActions();
}

void TFMain::TrayClick(int button, QPoint position) {
  if (registration_ == RegistrationState::kStarting) {
    if (button == 0 && hooks_.raiseAccountDialog) hooks_.raiseAccountDialog();
    return;
  }
  if (button == 0) {
    ShowFromTray();
  } else if (button == 1) {
    activateWindow();
    trayMenu_->popup(position);
  }
}

void TFMain::ShowFromTray() {
  if (registration_ == RegistrationState::kStarting) {
    if (hooks_.raiseAccountDialog) hooks_.raiseAccountDialog();
    return;
  }
  showNormal();
  raise();
  activateWindow();
}

void TFMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // The panel lives in the tray: minimising hides the window instead.
    QTimer::singleShot(0, this, [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      hide();
    });
  }
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (closeConfirmed_) {
    event->accept();
    return;
  }
  if (!MessageBoxes::Question(this, Q(Text("newreg_msg_quit_promt_app")),
                              Q(Text("applicationTitle")))) {
    event->ignore();
    return;
  }
  closeConfirmed_ = true;
  SetWaitCursor();
  if (host_ != nullptr) host_->StopLocalService(false);
  SetNormalCursor();
  tray_->SetActive(false);
  event->accept();
  QApplication::quit();
}

}  // namespace orvane
