// orvane_testpeer: a stand-in local service for tests of session clients. It serves the command
// session on 127.0.0.1 (--port N, default a free port), prints "port N" once it listens and runs
// until it is terminated or its standard input closes. Answers:
//   "PS"                     a fixed status: flags 1010000010001, 3 viewers
//   "reply TYPE PAYLOAD"     a reply of type TYPE (decimal) carrying PAYLOAD
//   anything else            the command echoed back as a type-0 reply

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "servicelink/command_catalogue.h"
#include "servicelink/service_endpoint.h"

namespace {

orvane::ServiceReply Answer(const orvane::ServiceRequest& request) {
  const std::string& command = request.command;
  if (command == "PS") {
    orvane::ServiceStatus status;
    for (const orvane::StatusFlag flag :
         {orvane::kFlagMessagePending, orvane::kFlagOnline, orvane::kFlagMotionDetection,
          orvane::kFlagFailurePopup}) {
      status.flags[flag] = true;
    }
    status.viewerCount = 3;
    return {0, orvane::StatusReply(status), {}};
  }
  if (command.starts_with("reply ")) {
    const size_t blank = command.find(' ', 6);
    unsigned type = 0;
    const char* begin = command.data() + 6;
    const char* end = command.data() + (blank == std::string::npos ? command.size() : blank);
    const auto [ptr, ec] = std::from_chars(begin, end, type);
    if (ec == std::errc() && ptr == end && type <= 255) {
      return {static_cast<uint8_t>(type),
              blank == std::string::npos ? std::string() : command.substr(blank + 1),
              {}};
    }
  }
  return {0, command, {}};
}

}  // namespace

int main(int argc, char** argv) {
  unsigned port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      const std::string value = argv[++i];
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || ptr != value.data() + value.size() || port > 65535) {
        std::cerr << "orvane_testpeer: bad port '" << value << "'\n";
        return 1;
      }
    } else {
      std::cerr << "usage: orvane_testpeer [--port N]\n";
      return 1;
    }
  }
  orvane::ServiceEndpoint endpoint(Answer);
  if (!endpoint.Start(static_cast<uint16_t>(port))) {
    std::cerr << "orvane_testpeer: " << endpoint.LastError() << '\n';
    return 1;
  }
  std::cout << "port " << endpoint.Port() << std::endl;
  // Runs until standard input closes; SIGTERM ends the process by default.
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  endpoint.Stop();
  return 0;
}
