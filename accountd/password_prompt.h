#pragma once

#include <string>

namespace orvane::accountd {

// Reads a new password for the account: with fromStdin one line of standard input (its line end
// removed); otherwise asked twice on the terminal without showing it. False with a reason when
// there is no terminal to ask, the two differ or input ends.
bool ReadNewPassword(bool fromStdin, const std::string& email, std::string& password,
                     std::string& error);

}  // namespace orvane::accountd
