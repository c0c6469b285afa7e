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
};

// Serves the gateway over HTTPS (TLS 1.2 or later) until SIGTERM or SIGINT, calling `listening`
// with the port once connections are accepted. Bodies over Gateway::kMaxBodyBytes are refused with
// 413; unknown addresses get an error page. Returns false with a reason when it cannot start.
bool ServeGateway(Gateway& gateway, const ServeOptions& options, RequestLog& log,
                  const std::function<void(int port)>& listening, std::string& error);

}  // namespace orvane::accountd
