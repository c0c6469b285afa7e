#pragma once

#include <optional>
#include <string>

#include "session/command_reply.h"

namespace orvane {

class CameraProperties;
class ServiceEventLog;

// Answers the device commands: "PNl"/"PBl" (the device settings and video inputs of a camera),
// "PNs" (set a property), "PNd" (restore the defaults), "PBs" (select an input) and "PF " (the
// driver's own dialog, which no camera here has: logged and otherwise ignored). Nothing for any
// other command. A command with a malformed argument is logged and changes nothing.
std::optional<CommandReply> HandleDeviceCommand(CameraProperties& properties,
                                                const std::string& command, ServiceEventLog& log);

}  // namespace orvane
