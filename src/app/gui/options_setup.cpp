/*
 * Installs the hooks that open the options dialog and builds the dialog with callbacks for the
 * service restart, service commands and the Accounts page. dialog_ is a QPointer, so it becomes
 * null once the dialog frees itself, and a later request opens a new dialog. SetMainWindow has to
 * come before the first Open; otherwise the dialog has no owner and a restart is dropped.
 */
#include "app/gui/options_setup.h"

#include "account/gui/viewer_password_options_page.h"
#include "base/window_messages.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "options/gui/options_dialog.h"
#include "platform/process.h"
#include "servicelink/status_tracker.h"

namespace orvane {

OptionsSetup::OptionsSetup(MainWindowHooks& hooks, CommandSink enqueue, StatusSource status)
    : enqueue_(std::move(enqueue)), status_(std::move(status)) {
  hooks.openOptions = [this](bool working) { Open(working); };
  hooks.openViewerPassword = [this] { Open(true, true); };
}

void OptionsSetup::SetMainWindow(QWidget* window, IMainWindowLink* link) {
  window_ = window;
  link_ = link;
}

OptionsDialog* OptionsSetup::dialog() const {
  return static_cast<OptionsDialog*>(dialog_.data());
}

void OptionsSetup::Open(bool working, bool accounts) {
  // A request while the modal dialog is still running only brings it to the front.
  if (dialog_) {
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  OptionsDialog::Links links;
  links.restartService = [this] {
    // link_ is read when the restart is asked for, so it is dropped if the main window was never
    // set.
    if (link_) link_->Post(WM_RESTART_SERVICE, 0, 0);
  };
  links.sendCommand = enqueue_;
  links.executable = ExecutablePath();
  links.createAccountPage = [this](const QString& title) -> OptionsPageBase* {
    // An unset status source or a missing tracker gives no Accounts page.
    StatusTracker* tracker = status_ ? status_() : nullptr;
    if (tracker == nullptr) return nullptr;
    return new ViewerPasswordOptionsPage(title, tracker->Viewer(), enqueue_);
  };
  auto* dialog = new OptionsDialog(window_, working, std::move(links));
  dialog_ = dialog;
  if (accounts) dialog->SelectPage(OptionsDialog::kAccounts);
  // exec blocks here until the dialog closes.
  dialog->exec();  // frees itself when closed
}

}  // namespace orvane
