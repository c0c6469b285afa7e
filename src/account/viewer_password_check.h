#pragma once

#include <string_view>

namespace orvane {

// The check of a viewer password typed twice: the boxes must agree; an empty password needs the
// user's confirmation, since anyone could then watch the cameras.
enum class ViewerPasswordCheck { kAccepted, kMismatch, kEmptyNeedsConfirmation };
ViewerPasswordCheck CheckViewerPassword(std::string_view password, std::string_view retyped);

}  // namespace orvane
