#pragma once

#include <memory>
#include <string>

#include "account_storage.h"

namespace orvane::accountd {

// True when the database argument is a PostgreSQL connection URI rather than a SQLite file.
bool IsDatabaseUri(const std::string& database);

// Empty when the URI can be used; else why not. A password in the URI is refused: other users of
// the computer read command lines, so it belongs in a password file.
std::string CheckDatabaseUri(const std::string& uri);

// The storage the database argument names: PostgreSQL for a connection URI, else the SQLite file.
// Null with a reason when it cannot be used.
std::unique_ptr<AccountStorage> OpenAccountStorage(const std::string& database, std::string& error);

}  // namespace orvane::accountd
