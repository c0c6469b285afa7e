#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "account_storage.h"

struct pg_conn;

namespace orvane::accountd {

// Accounts and desktops in a PostgreSQL database that several service processes share: bindings,
// accounts and the password throttle are decided in the database (row locks inside one
// transaction), so any process may answer any request. Each process keeps a small bounded pool of
// connections. When the database cannot be reached a call fails with `unavailable` set, and the
// next call connects again, so the storage recovers without a restart.
class PostgresAccountStorage : public AccountStorage {
 public:
  static constexpr size_t kDefaultPoolSize = 4;

  // Connects with a libpq connection URI (the password from a password file, never the URI) and
  // makes the tables on first use. Null with a reason when the database cannot be reached, holds
  // tables of something else, or was made by a newer version.
  static std::unique_ptr<PostgresAccountStorage> Open(const std::string& uri, std::string& error,
                                                      size_t poolSize = kDefaultPoolSize);
  ~PostgresAccountStorage() override;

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

  class Session;

 private:
  PostgresAccountStorage(std::string uri, size_t poolSize)
      : uri_(std::move(uri)), poolSize_(poolSize) {}
  // A connection from the pool or a new one; null with a reason when none can be had.
  pg_conn* Acquire(bool& reused, std::string& error);
  void Release(pg_conn* connection);
  // Runs `work` on a connection. A pooled connection that turns out dead on its first statement
  // (the database restarted since) is dropped and the work runs once more on a new one.
  StoreStatus Run(const std::function<StoreStatus(Session&)>& work);

  const std::string uri_;
  const size_t poolSize_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<pg_conn*> idle_;
  size_t open_ = 0;  // idle and in use
};

}  // namespace orvane::accountd
