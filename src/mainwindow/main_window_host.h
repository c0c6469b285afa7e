#pragma once

#include <string>

namespace orvane {

// What the main window needs from the program frame: the procedures that control the local
// service process and the poller thread, and the self-restart. All run on the window thread.
class IMainWindowHost {
 public:
  virtual ~IMainWindowHost() = default;

  // Launches the local service hidden when its window is absent; when present, closes the popup
  // tagged "RN". The main window updates its pages afterwards.
  virtual void StartLocalService() = 0;
  // Stops the poller and closes the local service (waiting with the countdown panel). The restart
  // variant starts the poller again afterwards, which brings the service back up.
  virtual void StopLocalService(bool restart) = 0;
  virtual void StartPoller() = 0;
  virtual void StopPoller() = 0;
  // Tells the local service to close, starts a new copy of the control panel and ends this one.
  virtual void RestartControlPanel() = 0;
  // Queues a command for the local service through the poller.
  virtual void Enqueue(const std::string& command) = 0;
  // The main window was shown or hidden (tray, minimise); a hidden panel asks the poller for no
  // pictures meant for the screen.
  virtual void SetMainWindowVisible(bool visible) = 0;
};

}  // namespace orvane
