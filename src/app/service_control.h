#pragma once

#include <string>

#include "app/process_control.h"

namespace orvane {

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

  // On a change of service presence: notes a running service, or launches it hidden (a system
  // service is never launched: the panel waits for the system to start it).
  void StartLocalService();
  // Stops the poller and closes the service, with the countdown; the restart variant then starts
  // the poller again, whose first check brings the service back up. A system service runs on when
  // the panel ends, and restarts itself on request.
  void StopLocalService(bool restart);

 private:
  IServiceControlView& view_;
  IServiceLink& link_;
  LocalServiceProcess& service_;
};

}  // namespace orvane
