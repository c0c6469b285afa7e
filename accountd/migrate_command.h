#pragma once

#include <ostream>

#include "command_line.h"

namespace orvane::accountd {

// migrate --from FILE --to URI [--merge]: copies a SQLite file's accounts, desktops and bindings
// into a PostgreSQL database in one transaction and checks the counts afterwards. Returns the exit
// status: 0 copied, 1 refused or failed (with the reason on `err`; the target then is unchanged).
int RunMigrate(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace orvane::accountd
