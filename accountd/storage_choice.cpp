#include "storage_choice.h"

#include <libpq-fe.h>

#include "postgres_account_storage.h"
#include "sqlite_account_storage.h"

namespace orvane::accountd {

bool IsDatabaseUri(const std::string& database) {
  return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string CheckDatabaseUri(const std::string& uri) {
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &message);
  if (!options) {
    std::string why = message ? message : "out of memory";
    PQfreemem(message);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    return "the connection URI cannot be read: " + why;
  }
  bool password = false;
  // The option array ends at an entry with a null keyword; only a non-empty password value counts,
  // so an empty one passes.
  for (PQconninfoOption* option = options; option->keyword; ++option) {
    if (std::string(option->keyword) == "password" && option->val && *option->val) password = true;
  }
  PQconninfoFree(options);
  if (password) {
    return "the connection URI holds a password, which other users of this computer can read on "
           "its command line; leave it out and put it in a password file instead: ~/.pgpass, the "
           "file that PGPASSFILE names, or passfile=FILE in the URI (one line "
           "host:port:database:user:password, readable by you only)";
  }
  return {};
}

std::unique_ptr<AccountStorage> OpenAccountStorage(const std::string& database,
                                                   std::string& error) {
  if (!IsDatabaseUri(database)) return SqliteAccountStorage::Open(database, error);
  error = CheckDatabaseUri(database);
  if (!error.empty()) return nullptr;
  auto storage = PostgresAccountStorage::Open(database, error);
  // Only the PostgreSQL reason gets the prefix here, because the SQLite Open already writes its
  // own "cannot use" prefix.
  if (!storage) error = "cannot use " + database + ": " + error;
  return storage;
}

}  // namespace orvane::accountd
