#pragma once

#include <QPointer>
#include <functional>
#include <string>

class QWidget;

namespace orvane {

class IMainWindowLink;
class OptionsDialog;
class StatusTracker;
struct MainWindowHooks;

// Joins the options dialog to the main window: the Options command and F12 open it modally (one at
// a time); a save that needs it posts the service restart to the main window. Its Accounts page
// comes from the account area.
class OptionsSetup {
 public:
  using CommandSink = std::function<void(const std::string&)>;
  using StatusSource = std::function<StatusTracker*()>;

  // The Accounts page edits the viewer account of the status tracker, once there is one.
  OptionsSetup(MainWindowHooks& hooks, CommandSink enqueue, StatusSource status);
  // The main window, once it exists: owner of the dialog and receiver of the restart.
  void SetMainWindow(QWidget* window, IMainWindowLink* link);

  OptionsDialog* dialog() const;

 private:
  // `accounts`: opens at the Accounts page (the viewer password) when the dialog has it.
  void Open(bool working, bool accounts = false);

  CommandSink enqueue_;
  StatusSource status_;
  QWidget* window_ = nullptr;
  IMainWindowLink* link_ = nullptr;
  QPointer<QWidget> dialog_;  // the open options dialog
};

}  // namespace orvane
