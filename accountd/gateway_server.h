#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "gateway.h"
#include "request_log.h"

namespace orvane::accountd {

struct ServeOptions {
  std::string listen = "127.0.0.1";
  int port = 8443;  // 0: any free port
  std::string certFile;
  std::string keyFile;
  // The address of a reverse proxy whose X-Forwarded-For header names the caller; empty: none.
  std::string trustedProxy;
};

// Serves the gateway over HTTPS (TLS 1.2 or later) until SIGTERM or SIGINT, calling `listening`
// with the port once connections are accepted. GET and PUT only; bodies over
// Gateway::kMaxBodyBytes are refused with 413 before they are read, chunked ones with 411; unknown
// addresses get an error page. Each request is logged with its address, method, path and status.
// Returns false with a reason when it cannot start.
bool ServeGateway(Gateway& gateway, const ServeOptions& options, RequestLog& log,
                  const std::function<void(int port)>& listening, std::string& error);

}  // namespace orvane::accountd
