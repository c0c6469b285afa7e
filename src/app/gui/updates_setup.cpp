/*
 * Fills the main window's update, About and phone-page hooks with lambdas bound to this object, so
 * it must live as long as those hooks can be called. CreateWindows has to run before the checks
 * mean anything: until it makes the checker, checkForUpdates does nothing, and About and the phone
 * dialog get a null parent.
 */
#include "app/gui/updates_setup.h"

#include "mainwindow/gui/main_window_hooks.h"
#include "servicelink/command_catalogue.h"
#include "updates/gui/about_dialog.h"
#include "updates/gui/mobile_client_dialog.h"
#include "updates/gui/update_windows.h"
#include "updates/update_check.h"

namespace orvane {

UpdatesSetup::UpdatesSetup(MainWindowHooks& hooks, CommandSink enqueue)
    : hooks_(hooks), enqueue_(std::move(enqueue)) {
  hooks.checkForUpdates = [this](bool automatic, bool forced) {
    if (checker_) checker_->Check(automatic, forced);
  };
  hooks.showAbout = [this] {
    // About is made once and shown again afterwards; its QPointer clears when the dialog is
    // destroyed.
    if (!about_) about_ = new AboutDialog(mainWindow_);
    about_->show();
    about_->raise();
    about_->activateWindow();
  };
  hooks.showDownloadClient = [this] {
    auto* dialog = new MobileClientDialog(mainWindow_);
    // Frees itself when closed; its link to the viewer password leads to the options.
    if (dialog->exec() == MobileClientDialog::kSetPassword && hooks_.openViewerPassword) {
      hooks_.openViewerPassword();
    }
  };
}

UpdatesSetup::~UpdatesSetup() = default;

void UpdatesSetup::CreateWindows(QWidget* mainWindow) {
  mainWindow_ = mainWindow;
  windows_ = std::make_unique<UpdateWindows>(mainWindow);
  // Each log line of the checker is queued as a service-log command with the line appended; it is
  // dropped while there is no sink.
  checker_ = std::make_unique<UpdateChecker>(*windows_, [this](const std::string& line) {
    if (enqueue_) enqueue_(std::string(cmd::kServiceLog) + line);
  });
}

}  // namespace orvane
