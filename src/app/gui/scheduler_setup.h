#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "scheduler/schedule_wizard_logic.h"

namespace orvane {

class MainWindow;
class ScheduleViewerDialog;
class StatusTracker;
struct MainWindowHooks;

// Joins the record scheduler to the main window: the camera list's scheduler action opens the one
// schedule viewer, which learns the cameras in use from the status tracker and queues its commands
// on the poller.
class SchedulerSetup : public QObject {
  Q_OBJECT

 public:
  using CommandSink = std::function<void(const std::string&)>;
  using StatusSource = std::function<StatusTracker*()>;

  SchedulerSetup(MainWindowHooks& hooks, StatusSource status, CommandSink enqueue);

  void SetMainWindow(MainWindow* window) { mainWindow_ = window; }
  // Creates the viewer on first use and shows it.
  void OpenViewer();
  ScheduleViewerDialog* Viewer() const;

  // The cameras in slots, in slot order, from a camera list text and slot map; always-on when the
  // camera's motion detection is switched on in its settings.
  static std::vector<ScheduleCameraRow> CameraRows(const std::string& cameraList,
                                                   const std::string& slotMap);

 private:
  StatusSource status_;
  CommandSink enqueue_;
  MainWindow* mainWindow_ = nullptr;
  QPointer<ScheduleViewerDialog> viewer_;
};

}  // namespace orvane
