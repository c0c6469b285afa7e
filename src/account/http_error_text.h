#pragma once

#include <string>

namespace orvane {

// The user text for an HTTP status of a failed exchange (0: no answer arrived); "Undefined error"
// for a status without a text of its own.
std::string HttpErrorText(int status);

}  // namespace orvane
