/*
 * Runs the start and stop sequences of the local service for the panel. StartLocalService uses the
 * link's presence flag and the system-service check to choose between noting a running service,
 * waiting for the system to start it, and launching the program. StopLocalService stops the
 * poller, lets LocalServiceProcess::Stop wait out the service, and then reports a failed kill; on
 * restart it starts the poller again.
 */
#include "app/service_control.h"

#include "base/l10n.h"

namespace orvane {

namespace {

std::string StatusStarting() {
  return " " + Text("sta_3");
}

}  // namespace

ServiceController::ServiceController(IServiceControlView& view, IServiceLink& link,
                                     LocalServiceProcess& service)
    : view_(view), link_(link), service_(service) {}

void ServiceController::StartLocalService() {
  // A window found here is recorded first, so the presence check just below already sees it.
  if (LocalServiceProcess::WindowExists()) link_.MarkServicePresent();
  if (link_.ServicePresent()) {
    view_.ShowServicePresentNotice();
  } else if (LocalServiceProcess::SystemService()) {
    // The system starts its service (at boot, and again after it ends); the poller finds it once
    // its window is there.
    view_.ShowServiceStarting(StatusStarting());
  } else {
    view_.ShowServiceStarting(StatusStarting());
    std::string error;
    if (!service_.Launch(error)) {
      view_.ShowErrorBox("Create process error.\n" + service_.program() + "\n" + error);
    }
  }
  view_.UpdateServiceState();
}

void ServiceController::StopLocalService(bool restart) {
  view_.BeginServiceStop(restart);
  // The poller's check is what brings the service back up, so it stays stopped until the wait
  // below is over.
  link_.StopPoller();
  if (restart) view_.ServiceGoingAway();
  view_.DisablePageArea();
  view_.ProcessMessages();

  ServiceStopResult result = service_.Stop(view_, restart);
  // On restart, a failed kill goes to the tracker's pop-up instead of a box, and the method
  // returns before the poller starts, so the poller stays stopped.
  if (result == ServiceStopResult::kTerminateFailed) {
    if (!restart) {
      view_.ShowErrorBox(Text("app_8"));
    } else {
      link_.SetPopupText("icoE" + Text("app_1") + " " + Text("app_8"));
      view_.SetServiceStatusText(StatusStarting());
      view_.HideStopWaiting();
      return;
    }
  }
  view_.HideStopWaiting();
  if (restart) {
    view_.SetServiceStatusText(StatusStarting());
    link_.StartPoller();
  }
}

}  // namespace orvane
