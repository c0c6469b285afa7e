#pragma once

#include <ostream>
#include <string>

#include "account_storage.h"
#include "base/password_hasher.h"
#include "command_line.h"

namespace orvane::accountd {

// The serve command: finds or makes the certificate, prints what the panel needs (address,
// certificate and its fingerprint) to `out`, then "port N" and "ready", and answers the panel until
// stopped. The log goes to `log`. The self-made certificate lies in `certificateFolder`. With a
// PostgreSQL database (shared with other processes) the password throttle is kept in it as well.
// Returns the exit status.
int RunServe(const CommandLine& line, const std::string& database,
             const std::string& certificateFolder, AccountStorage& storage, PasswordHasher& hasher,
             std::ostream& out, std::ostream& log);

}  // namespace orvane::accountd
