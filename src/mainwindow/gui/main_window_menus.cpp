// The main window's menus, tray icon clicks, minimising to the tray and closing.
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTimer>

#include "base/event_log.h"
#include "base/l10n.h"
#include "base/product.h"
#include "base/settings.h"
#include "base/shell.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/tray_icon.h"
#include "platform/shared_folder.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

void MainWindow::OpenOptions() {
  // The options hook learns whether the panel is in the working state.
  if (hooks_.openOptions) hooks_.openOptions(registration_ == RegistrationState::kWorking);
}

void MainWindow::ViewGallery() {
  // An empty setting falls back to the default gallery folder.
  std::string folder = ReadSetting(cfg::kGalleryDir);
  if (folder.empty()) folder = DefaultGalleryFolder();
  // Made as the service makes it: closed to users outside the data folder's group.
  std::string error;
  // A failure to make or to open the folder is logged; the error text is not shown.
  if (!MakeRecordFolder(folder, error) || !OpenDocument(folder)) {
    WriteLog("Main App", "View Galery", kLogError);
  }
}

void MainWindow::Logout() {
  if (!MessageBoxes::Question(this, Q(Text("newreg_logout_promt")), Q(Text("applicationTitle")))) {
    return;
  }
  // The password is forgotten and the panel restarted only when clearing the account settings
  // succeeds.
  if (ClearAccountConfig()) {
    if (hooks_.forgetAccountPassword) hooks_.forgetAccountPassword();
    if (host_ != nullptr) host_->RestartControlPanel();
  } else {
    WriteLog("Main App", "Failure to remove an existing account", kLogError);
  }
}

void MainWindow::OpenHelpPage(std::string_view path) {
  // Only "manufacturer" opens the manufacturer's site. Any other path is appended to the homepage
  // address.
  if (path == "manufacturer") {
    OpenAddress("https://" + ProductValue("PRODUCT_MANUFACTURER_URL"));
    return;
  }
  OpenAddress("https://" + ProductValue("PRODUCT_HOMEPAGE_URL") + std::string(path));
}

bool MainWindow::CanShowDownloadClient() const {
  const QAction* item = MenuAction("DownloadClient");
  // All three are needed: the menu item visible, the item enabled, and the hook set.
  return item != nullptr && item->isVisible() && item->isEnabled() && hooks_.showDownloadClient;
}

void MainWindow::ShowDownloadClient() {
  if (!CanShowDownloadClient()) return;
  hooks_.showDownloadClient();
  QueueDeferredActions();
}

void MainWindow::TrayClick(int button, QPoint position) {
  // While starting, only a button-0 click does anything, and it raises the account dialog.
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

void MainWindow::ShowFromTray() {
  if (registration_ == RegistrationState::kStarting) {
    if (hooks_.raiseAccountDialog) hooks_.raiseAccountDialog();
    return;
  }
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A language switch: the window applies the texts of its menus, title strip, preview and pages.
  if (event->type() == QEvent::LanguageChange) LocalizeInterface();
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // The panel lives in the tray: minimising hides the window instead.
    QTimer::singleShot(0, this, [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      hide();
    });
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Once confirmed, later close events are accepted without asking again.
  if (closeConfirmed_) {
    event->accept();
    return;
  }
  if (!MessageBoxes::Question(this, Q(Text("newreg_msg_quit_promt_app")),
                              Q(Text("applicationTitle")))) {
    event->ignore();
    return;
  }
  // The flag is set before the service stops, so a close arriving during StopLocalService is
  // accepted at once.
  closeConfirmed_ = true;
  SetWaitCursor();
  if (host_ != nullptr) host_->StopLocalService(false);
  SetNormalCursor();
  tray_->SetActive(false);
  event->accept();
  QApplication::quit();
}

}  // namespace orvane
