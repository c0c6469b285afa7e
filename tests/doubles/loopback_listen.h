#pragma once

#include <httplib.h>

#include <cstdio>

namespace orvane::doubles {

// Binds a double's server to 127.0.0.1 on the given port, or on a free one for port 0. Returns the
// port, or -1 after saying on standard error why the double cannot listen.
inline int ListenOnLoopback(httplib::Server& server, int port, const char* program) {
  int bound = port;
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    bound = -1;
  }
  if (bound <= 0) {
    std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%d\n", program, port);
    return -1;
  }
  return bound;
}

}  // namespace orvane::doubles
