#include <ostream>

#include "ctl_command.h"

namespace orvane::ctl {
namespace {

// Placeholder until saving a live picture is built; replace this file with the real command.
int RunPicture(Context& context) {
  context.err << "orvanectl: picture is not available yet\n";
  return kExitFailed;
}

const Registration registration{{
    "picture",
    "[--slot N] -o FILE",
    "Saves the current live picture of camera slot N (1-4, or 0 for the four-camera view) as a "
    "JPEG\n"
    "file.",
    RunPicture,
}};

}  // namespace
}  // namespace orvane::ctl
