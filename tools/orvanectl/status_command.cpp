/*
 * Implements the status subcommand. It sends the status request over one session and accepts the
 * answer only when the reply type classifies as text and the reply splits into a status code whose
 * argument parses. It then prints every flag as on or off, followed by the viewer count.
 */
#include <ostream>

#include "ctl_command.h"
#include "servicelink/command_catalogue.h"

namespace orvane::ctl {
namespace {

int RunStatus(Context& context) {
  if (!context.args.empty()) return UsageError(context, "status takes no arguments");
  auto session = OpenSession(context);
  if (!session) return kExitNoService;
  std::string reply;
  uint8_t type = kRequestCommand;
  if (!Exchange(context, *session, StatusRequest(), reply, type)) return kExitFailed;
  session->Disconnect();

  const auto text = SplitTextReply(reply);
  const auto status =
      text && text->code == TextReplyCode::kStatus ? ParseStatus(text->argument) : std::nullopt;
  // A non-text reply type and an unparsable status give the same message and the same failure
  // exit.
  if (ClassifyReply(type) != ReplyKind::kText || !status) {
    context.err << "orvanectl: the local service did not answer with a status\n";
    return kExitFailed;
  }
  // Flags print in enum order from 0 to kStatusFlagCount - 1, and the same number indexes
  // status->flags.
  for (int flag = 0; flag < kStatusFlagCount; ++flag) {
    context.out << StatusFlagName(static_cast<StatusFlag>(flag)) << ": "
                << (status->flags[flag] ? "on" : "off") << '\n';
  }
  context.out << "viewers: " << status->viewerCount << '\n';
  return kExitOk;
}

const Registration registration{{
    "status",
    "",
    "Opens a session, asks for the service status and prints each status flag (on/off) and the\n"
    "number of connected remote viewers.",
    RunStatus,
}};

}  // namespace
}  // namespace orvane::ctl
