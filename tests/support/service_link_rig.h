#pragma once

#include <cstdint>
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

}  // namespace orvane::test
