#pragma once

#include <string>

namespace orvane {

// The waiting panel shown while the local service closes; the window code implements it.
class IStopWaitView {
 public:
  virtual ~IStopWaitView() = default;
  // Shows or updates the panel: the waiting text followed by `dots` dots (0 to 3), and the seconds
  // left before the service is terminated.
  virtual void ShowStopWaiting(int dots, int secondsLeft) = 0;
  // Processes pending window messages and repaints.
  virtual void ProcessMessages() = 0;
};

// What starting and stopping the local service need of the main window. The main window implements
// it; every call comes on the window thread.
class IServiceControlView : public IStopWaitView {
 public:
  // Before a launch: close the interface gate, show the wait cursor, status panel 0 := `status`,
  // clear status panel 1.
  virtual void ShowServiceStarting(const std::string& status) = 0;
  // The service was found running: hand the notice "RN" to the popup messenger.
  virtual void ShowServicePresentNotice() = 0;
  // Let the pages follow the new service state.
  virtual void UpdateServiceState() = 0;
  // First step of a stop. Exit: wait cursor, close an open options window through its own close
  // operation. Restart: show the camera page, close the popup area, hide popups, repaint.
  virtual void BeginServiceStop(bool restart) = 0;
  // Restart only: tell every page frame that the service is going away and close every open dialog
  // (the options window through its own close operation).
  virtual void ServiceGoingAway() = 0;
  // Disable the page area and repaint (messages are processed afterwards).
  virtual void DisablePageArea() = 0;
  // Remove the waiting panel (shown through IStopWaitView::ShowStopWaiting with the exit or restart
  // text that BeginServiceStop chose).
  virtual void HideStopWaiting() = 0;
  // Status panel 0.
  virtual void SetServiceStatusText(const std::string& text) = 0;
  // A message box with the application title as caption and the error icon.
  virtual void ShowErrorBox(const std::string& text) = 0;
};

}  // namespace orvane
