/*
 * Provides the helpers shared by orvanectl's commands: the registry that each command file adds
 * itself to, opening the service session with a one-line reason on failure, a single exchange,
 * usage errors and parsing numbers in a range.
 */
#include "ctl_command.h"

#include <charconv>
#include <ostream>

namespace orvane::ctl {

// A function-local static is built on first use, so Registration objects in other files can add to
// it during their own static initialisation whatever order those files run in.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

// When Open fails, IsConnected tells the two failures apart: no answer on the port, or a
// connection whose handshake did not finish. The session is closed in both cases before null is
// returned.
std::unique_ptr<ServiceSession> OpenSession(Context& context) {
  auto session = std::make_unique<ServiceSession>(context.port);
  if (session->Open()) return session;
  const std::string where = "127.0.0.1:" + std::to_string(context.port);
  if (!session->IsConnected()) {
    context.err << "orvanectl: no local service answers on " << where << '\n';
  } else {
    context.err << "orvanectl: the local service on " << where
                << " did not complete the session handshake\n";
  }
  session->Close();
  return nullptr;
}

bool Exchange(Context& context, ServiceSession& session, const std::string& command,
              std::string& reply, uint8_t& type) {
  if (session.Execute(command, reply, type)) return true;
  context.err << "orvanectl: the exchange with the local service failed\n";
  return false;
}

int UsageError(Context& context, std::string_view message) {
  context.err << "orvanectl: " << message << " (see orvanectl --help)\n";
  return kExitUsage;
}

// The whole text must be a decimal number inside the range. "80x", an empty text, a leading space
// or '+', and a value that overflows long all fail.
bool ParseNumber(std::string_view text, long min, long max, long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= min && value <= max;
}

}  // namespace orvane::ctl
