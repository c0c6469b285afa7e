#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"

namespace orvane::test {

// The service link as the main window owns it: the interface gate, the status tracker, the preview
// composer and the poller on the given port, all reporting to one window link.
struct ServiceLinkRig {
  ServiceLinkRig(IMainWindowLink& link, uint16_t port)
      : status(
            link, gate, [] { return true; }, ""),
        composer(
            link, [this](const std::string& c) { poller->Enqueue(c); },
            [this](std::string_view r) { status.SetMotionRecord(r); }),
        poller(std::make_unique<ServicePoller>(status, &composer, port)) {}

  InterfaceGate gate;
  StatusTracker status;
  PreviewComposer composer;
  std::unique_ptr<ServicePoller> poller;
};

// Stops a poller when it goes out of scope, whatever the test's outcome. Declared after the test's
// variables that the window link's handler uses, so that the poller thread has ended before they
// go. `pump` serves the window thread's messages while the stop waits (see ServicePoller::Stop).
class PollerStop {
 public:
  explicit PollerStop(ServicePoller& poller, std::function<void()> pump = {})
      : poller_(poller), pump_(std::move(pump)) {}
  ~PollerStop() { poller_.Stop(pump_); }
  PollerStop(const PollerStop&) = delete;
  PollerStop& operator=(const PollerStop&) = delete;

 private:
  ServicePoller& poller_;
  std::function<void()> pump_;
};

}  // namespace orvane::test
