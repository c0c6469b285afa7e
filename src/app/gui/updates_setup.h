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

// Joins the update check, the About box and the phone page to the main window: the Update
// command, the hourly and start-up checks, About and the phone page (whose password link opens the
// options at the viewer password). The update windows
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
  MainWindowHooks& hooks_;
  CommandSink enqueue_;
  QWidget* mainWindow_ = nullptr;
  std::unique_ptr<UpdateWindows> windows_;
  std::unique_ptr<UpdateChecker> checker_;
  QPointer<QWidget> about_;
};

}  // namespace orvane
