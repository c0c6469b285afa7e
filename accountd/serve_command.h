#pragma once

#include <ostream>
#include <string>

#include "account_storage.h"
#include "base/password_hasher.h"
#include "command_line.h"

namespace orvane::accountd {

// The serve command: finds or makes the certificate, prints what the panel needs (address,
// certificate and its fingerprint) to `out`, then "port N" and "ready", and answers the panel until
// stopped. The log goes to `log`. Returns the exit status.
int RunServe(const CommandLine& line, const std::string& databasePath, AccountStorage& storage,
             PasswordHasher& hasher, std::ostream& out, std::ostream& log);

}  // namespace orvane::accountd
