#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace orvane {

class UpdateChecker;
class UpdateWindows;
struct MainWindowHooks;

// Joins the update check, the About box and the mobile client window to the main window: the
// Update command, the hourly and start-up checks, About and Download client. The update windows
// are made with the main window; log lines of the check go to the service as PW commands.
class UpdatesSetup {
 public:
  using CommandSink = std::function<void(const std::string&)>;

  UpdatesSetup(MainWindowHooks& hooks, CommandSink enqueue);
  ~UpdatesSetup();
  void CreateWindows(QWidget* mainWindow);

  UpdateWindows* windows() const { return windows_.get(); }
  QWidget* about() const { return about_; }

 private:
  CommandSink enqueue_;
  QWidget* mainWindow_ = nullptr;
  std::unique_ptr<UpdateWindows> windows_;
  std::unique_ptr<UpdateChecker> checker_;
  QPointer<QWidget> about_;
};

}  // namespace orvane
