#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "servicelink/image_designer.h"
#include "servicelink/interface_action_sync.h"
#include "servicelink/server_polling.h"
#include "servicelink/server_status.h"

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
        poller(std::make_unique<TServerPolling>(status, &composer, port)) {}

  TInterfaceActionSync gate;
  TServerStatus status;
  TImageDesigner composer;
  std::unique_ptr<TServerPolling> poller;
};

}  // namespace orvane::test
