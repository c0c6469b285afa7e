#include "app/gui/options_setup.h"

#include "base/window_messages.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "options/gui/options_dialog.h"
#include "platform/process.h"

namespace orvane {

OptionsSetup::OptionsSetup(MainWindowHooks& hooks, CommandSink enqueue)
    : enqueue_(std::move(enqueue)) {
  hooks.openOptions = [this](bool working) { Open(working); };
}

void OptionsSetup::SetMainWindow(QWidget* window, IMainWindowLink* link) {
  window_ = window;
  link_ = link;
}

OptionsDialog* OptionsSetup::dialog() const {
  return static_cast<OptionsDialog*>(dialog_.data());
}

void OptionsSetup::Open(bool working) {
  if (dialog_) {
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  OptionsDialog::Links links;
  links.restartService = [this] {
    if (link_) link_->Post(WM_RESTART_SERVICE, 0, 0);
  };
  links.sendCommand = enqueue_;
  links.executable = ExecutablePath();
  auto* dialog = new OptionsDialog(window_, working, std::move(links));
  dialog_ = dialog;
  dialog->exec();  // frees itself when closed
}

}  // namespace orvane
