#pragma once

#include <string>

#include "app/process_control.h"

namespace orvane {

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

// The service link as the start and stop procedures use it: the poller thread and the status
// tracker. Implemented by the program entry over the poller and the status tracker.
class IServiceLink {
 public:
  virtual ~IServiceLink() = default;
  virtual void StartPoller() = 0;
  virtual void StopPoller() = 0;
  // Records in the status tracker that the service window exists.
  virtual void MarkServicePresent() = 0;
  // Whether the status tracker believes the service present.
  virtual bool ServicePresent() const = 0;
  // Hands a pop-up text to the status tracker.
  virtual void SetPopupText(const std::string& text) = 0;
};

// Starting, stopping and restarting the local service: the sequences around LocalServiceProcess.
class ServiceController {
 public:
  ServiceController(IServiceControlView& view, IServiceLink& link, LocalServiceProcess& service);

  // On a change of service presence: notes a running service, or launches it hidden.
  void StartLocalService();
  // Stops the poller and closes the service, with the countdown; the restart variant then starts
  // the poller again, whose first check brings the service back up.
  void StopLocalService(bool restart);

 private:
  IServiceControlView& view_;
  IServiceLink& link_;
  LocalServiceProcess& service_;
};

}  // namespace orvane
