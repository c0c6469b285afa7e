#pragma once

#include <functional>

namespace orvane {

// How a server program ends cleanly on SIGTERM or SIGINT. BlockStopSignals first, before any
// thread is started (threads inherit the mask), then RunUntilStopSignal: serve() runs on the
// calling thread while a thread of its own waits for the signal and then calls stop(), again every
// 20 ms until serve() has returned, since a stop that comes before serving has begun would be lost.
void BlockStopSignals();
void RunUntilStopSignal(const std::function<void()>& serve, const std::function<void()>& stop);

}  // namespace orvane
