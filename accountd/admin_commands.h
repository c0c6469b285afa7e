#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "account_storage.h"
#include "base/password_hasher.h"
#include "command_line.h"

namespace orvane::accountd {

// What the admin commands work on and write to.
struct AdminContext {
  AccountStorage& storage;
  PasswordHasher& hasher;
  std::ostream& out;
  std::ostream& err;
  // Reads the new password of the account named; false with a reason.
  std::function<bool(const std::string& email, std::string& password, std::string& error)>
      readPassword;
};

// Runs add-account, passwd, remove-account, add-desktop, remove-desktop, release-desktop or list.
// Returns the exit status: 0 done, 1 refused or failed (with the reason on err).
int RunAdminCommand(const CommandLine& line, AdminContext& context);

// Empty when the text can be a password the panel's sign-in box takes: 8 to 256 characters, not
// only blanks, no control characters. Else what is wrong.
std::string CheckNewPassword(std::string_view password);

}  // namespace orvane::accountd
