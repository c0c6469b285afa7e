#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "servicelink/service_session.h"

namespace orvane::ctl {

// Exit statuses of orvanectl.
enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 1,      // bad command line
  kExitNoService = 2,  // nothing listens on the port, or the session handshake failed
  kExitFailed = 3,     // the session opened but the exchange or its reply was not usable
};

struct Context {
  uint16_t port = 0;
  std::vector<std::string> args;  // the command's own arguments (global options removed)
  std::ostream& out;
  std::ostream& err;
};

// One sub-command. Each lives in its own file and registers itself with a static Registration.
struct Command {
  std::string_view name;
  std::string_view usage;  // arguments after the name
  std::string_view help;   // what it does, one or more lines
  int (*run)(Context& context);
};

std::vector<Command>& Commands();

struct Registration {
  explicit Registration(const Command& command) { Commands().push_back(command); }
};

// Opens the session on 127.0.0.1:port. On failure prints one line saying why to context.err and
// returns null; the command then exits with kExitNoService.
std::unique_ptr<ServiceSession> OpenSession(Context& context);

// One exchange; on failure prints one line to context.err.
bool Exchange(Context& context, ServiceSession& session, const std::string& command,
              std::string& reply, uint8_t& type);

// Prints "orvanectl: <message>" to context.err and returns kExitUsage.
int UsageError(Context& context, std::string_view message);

// A decimal number within [min, max].
bool ParseNumber(std::string_view text, long min, long max, long& value);

}  // namespace orvane::ctl
