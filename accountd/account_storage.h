#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::accountd {

// One account as stored: what the panel reads, plus its e-mail and password hash.
struct AccountRecord {
  std::string userUniqueId;
  std::string email;
  std::string userName;
  int64_t creationDate = 0;  // milliseconds since 1970
  bool activated = true;
  bool emailConfirmed = true;
  std::string country;
  std::string passwordHash;  // Argon2id string; never the password
  // The number the account's next desktop gets; filled in when read, 1 for a new account.
  int32_t nextComputerNumber = 1;
};

// The computer a desktop is bound to.
struct DesktopBinding {
  uint32_t computerId = 0;
  std::string osId;
};

// One desktop of an account as stored.
struct DesktopRecord {
  std::string serverId;
  std::string userUniqueId;
  std::string serverName;
  std::string serverDescription;
  int32_t computerNumber = -1;  // given by the storage when the desktop is added
  std::string productId;
  std::string serverSignature;  // new with every binding; empty until the first
  bool activated = true;
  std::optional<DesktopBinding> boundTo;  // none: free
};

enum class StoreResult {
  kDone,
  kNotFound,
  kConflict,  // the e-mail or desktop name is taken
  kInactive,  // the desktop is not activated: nothing was bound
  kInUse,     // the desktop is bound to another computer
  kFailed,    // the storage itself failed; see the error text
};

struct StoreStatus {
  StoreResult result = StoreResult::kDone;
  std::string error;  // set with kFailed
  // With kFailed: the database could not be reached (rather than refusing the request); asking
  // again later may succeed.
  bool unavailable = false;

  bool ok() const { return result == StoreResult::kDone; }
};

// One account with its desktops as they stand, for copying between databases.
struct AccountCopy {
  AccountRecord account;
  std::vector<DesktopRecord> desktops;
};

struct StoreCounts {
  int64_t accounts = 0;
  int64_t desktops = 0;
  int64_t bindings = 0;  // desktops bound to a computer

  bool operator==(const StoreCounts&) const = default;
};

// The password-throttle state of one network address, shared by every process on the database.
// Times are milliseconds since 1970.
struct ThrottleRow {
  int failures = 0;  // wrong passwords in a row
  int inFlight = 0;  // checks running
  int64_t notBefore = 0;
  int64_t lastFailure = 0;
  int64_t lastChange = 0;

  bool empty() const { return failures == 0 && inFlight == 0; }
};

// Where accounts and desktops live. Every method is one transaction and safe to call from several
// threads; a failure changes nothing. An implementation on another database keeps the same schema
// (account_schema.h) and these semantics.
class AccountStorage {
 public:
  virtual ~AccountStorage() = default;

  // kConflict when the e-mail (compared without regard to case) or the id is taken.
  virtual StoreStatus AddAccount(const AccountRecord& account) = 0;
  // By e-mail (without regard to case) or by userUniqueId.
  virtual StoreStatus FindAccount(std::string_view emailOrId, AccountRecord& account) = 0;
  virtual StoreStatus ListAccounts(std::vector<AccountRecord>& accounts) = 0;
  virtual StoreStatus SetPasswordHash(std::string_view userUniqueId, std::string_view hash) = 0;
  // Removes the account with its desktops.
  virtual StoreStatus RemoveAccount(std::string_view userUniqueId) = 0;

  // The desktops of an account in the order they were added.
  virtual StoreStatus ListDesktops(std::string_view userUniqueId,
                                   std::vector<DesktopRecord>& desktops) = 0;
  // Gives the desktop the next computer number of its account. kConflict when the account already
  // has a desktop of that name (without regard to case), kNotFound without the account.
  virtual StoreStatus AddDesktop(DesktopRecord& desktop) = 0;
  virtual StoreStatus RemoveDesktop(std::string_view serverId) = 0;
  // Frees the desktop for another computer.
  virtual StoreStatus ReleaseDesktop(std::string_view serverId) = 0;
  // Binds the computer to the account's desktop with a new signature, and frees any other desktop
  // of the account that the computer held. kNotFound when the account has no such desktop,
  // kInactive when it is not activated, kInUse when another computer holds it. `desktop` receives
  // the desktop as it stands afterwards (also with kInactive and kInUse).
  virtual StoreStatus BindDesktop(std::string_view userUniqueId, std::string_view serverId,
                                  const DesktopBinding& computer, std::string_view productId,
                                  std::string_view signature, DesktopRecord& desktop) = 0;

  // Adds the accounts with their desktops, numbers, signatures and bindings as given, all or none.
  // kConflict (with the e-mail or reason in the error text) when an e-mail or id is taken, or
  // when the database holds accounts already and `merge` is false.
  virtual StoreStatus CopyIn(const std::vector<AccountCopy>& accounts, bool merge) = 0;
  virtual StoreStatus Count(StoreCounts& counts) = 0;

  // Reads the address's throttle row (all zero when it has none), lets `change` alter it and
  // writes it back, in one transaction that other processes wait for; an empty row is removed.
  // With `forgetBefore` above zero, first removes every row without checks running whose last
  // change is older.
  virtual StoreStatus ChangeThrottle(std::string_view address, int64_t forgetBefore,
                                     const std::function<void(ThrottleRow&)>& change) = 0;
};

}  // namespace orvane::accountd
