#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "account_storage.h"

struct sqlite3;

namespace orvane::accountd {

// Accounts and desktops in one SQLite file: enough for a household or a small office. Writes are
// durable when they return (write-ahead log, full sync); other processes (the admin commands) may
// use the same file at the same time. One connection, used by one thread at a time.
class SqliteAccountStorage : public AccountStorage {
 public:
  // Opens the file, creating it and its tables when it does not exist. Null with a reason when it
  // is not a database of this service, was made by a newer version, or cannot be opened.
  static std::unique_ptr<SqliteAccountStorage> Open(const std::string& path, std::string& error);
  ~SqliteAccountStorage() override;

  StoreStatus AddAccount(const AccountRecord& account) override;
  StoreStatus FindAccount(std::string_view emailOrId, AccountRecord& account) override;
  StoreStatus ListAccounts(std::vector<AccountRecord>& accounts) override;
  StoreStatus SetPasswordHash(std::string_view userUniqueId, std::string_view hash) override;
  StoreStatus RemoveAccount(std::string_view userUniqueId) override;
  StoreStatus ListDesktops(std::string_view userUniqueId,
                           std::vector<DesktopRecord>& desktops) override;
  StoreStatus AddDesktop(DesktopRecord& desktop) override;
  StoreStatus RemoveDesktop(std::string_view serverId) override;
  StoreStatus ReleaseDesktop(std::string_view serverId) override;
  StoreStatus BindDesktop(std::string_view userUniqueId, std::string_view serverId,
                          const DesktopBinding& computer, std::string_view productId,
                          std::string_view signature, DesktopRecord& desktop) override;
  StoreStatus CopyIn(const std::vector<AccountCopy>& accounts, bool merge) override;
  StoreStatus Count(StoreCounts& counts) override;
  StoreStatus ChangeThrottle(std::string_view address, int64_t forgetBefore,
                             const std::function<void(ThrottleRow&)>& change) override;

 private:
  explicit SqliteAccountStorage(sqlite3* db) : db_(db) {}
  StoreStatus ChangeDesktop(const char* sql, std::string_view serverId);

  std::mutex mutex_;
  sqlite3* db_;
};

}  // namespace orvane::accountd
