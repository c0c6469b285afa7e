#pragma once

#include <string>

namespace orvane {

// Names that come from the service (network camera names, the device properties and video inputs
// of the cameras), as the panel shows them in its language. Only what is shown changes: settings
// sections and commands keep the service's names.

// "Network camera #3" in the language's words for a network camera with its number; any other
// name as it is.
std::string ShownCameraName(const std::string& name);

// A device property or a video input the panel knows by name (the simulated cameras' and the usual
// webcam controls, compared without regard to case) in the language; any other name as it is.
std::string ShownPropertyName(const std::string& name);

}  // namespace orvane
