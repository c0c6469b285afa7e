#pragma once

#include <string_view>

namespace orvane {

// The check of a viewer password typed twice: the boxes must agree, and the password must not be
// empty, since anyone could then watch the cameras.
enum class ViewerPasswordCheck { kAccepted, kMismatch, kEmpty };
ViewerPasswordCheck CheckViewerPassword(std::string_view password, std::string_view retyped);

}  // namespace orvane
