// orvanectl: a command-line client of the local service's command session.

#include <algorithm>
#include <iostream>

#include "ctl_command.h"
#include "servicelink/service_port.h"

namespace orvane::ctl {
namespace {

// Lists the commands sorted by name, and prints each help text one line at a time, split at '\n'
// and indented six spaces.
void PrintHelp(std::ostream& out) {
  out << "Usage: orvanectl [--port N] COMMAND [ARGUMENTS]\n"
         "\n"
         "Talks to the local service over its command session on 127.0.0.1.\n"
         "\n"
         "Options:\n"
         "  --port N   port of the local service (default: ORVANE_SERVICE_PORT, else "
      << kDefaultServicePort
      << ")\n"
         "  --help     show this help\n"
         "\n"
         "Commands:\n";
  // A copy is sorted, so the registry that Main searches keeps its order.
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const Command& command : commands) {
    out << "  " << command.name << (command.usage.empty() ? "" : " ") << command.usage << '\n';
    std::string_view help = command.help;
    while (!help.empty()) {
      const size_t end = help.find('\n');
      out << "      " << help.substr(0, end) << '\n';
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  out << "\n"
         "Exit status: 0 done, 1 bad command line, 2 no local service or the session handshake\n"
         "failed, 3 the exchange failed or its reply was not usable.\n";
}

// --help and --port are honoured anywhere on the line until a "--". The first other argument names
// the command, and the rest go to it in order. The "--" is itself passed on, and everything after
// it is passed unchanged. A --port given later overrides an earlier one.
int Main(int argc, char** argv) {
  Context context{ServicePort(), {}, std::cout, std::cerr};
  const Command* command = nullptr;
  bool afterSeparator = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (afterSeparator) {
      context.args.push_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      PrintHelp(std::cout);
      return kExitOk;
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      // "--port" takes the next argument, or an empty value when there is none, which then fails
      // the range check; "--port=N" takes the text after its 7-character prefix.
      const std::string value = arg == "--port" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(7);
      long port = 0;
      if (!ParseNumber(value, 1, 65535, port)) {
        return UsageError(context, "--port needs a number from 1 to 65535");
      }
      context.port = static_cast<uint16_t>(port);
    } else if (command == nullptr) {
      const auto found = std::find_if(Commands().begin(), Commands().end(),
                                      [&](const Command& c) { return c.name == arg; });
      if (found == Commands().end()) return UsageError(context, "unknown command '" + arg + "'");
      // Points into the registry, which static initialisation filled before Main runs.
      command = &*found;
    } else {
      if (arg == "--") afterSeparator = true;
      context.args.push_back(arg);
    }
  }
  // Options without a command are a usage error.
  if (command == nullptr) return UsageError(context, "no command given");
  return command->run(context);
}

}  // namespace
}  // namespace orvane::ctl

int main(int argc, char** argv) {
  return orvane::ctl::Main(argc, argv);
}
