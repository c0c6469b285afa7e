#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account_storage.h"
#include "address_throttle.h"
#include "base/password_hasher.h"
#include "gateway_replies.h"
#include "platform/login_throttle.h"

namespace orvane::accountd {

// Who sent a request: the network address and the Basic credentials (empty when absent).
struct Caller {
  std::string address;
  std::string user;
  std::string password;
};

// The three requests of the panel's account gateway, answered from the storage:
//   find account   GET /gateway/find/account/{e-mail}
//   read account   GET /gateway/api/account/{e-mail or userUniqueId}
//   update desktop PUT /gateway/api/server/{serverId}   (binds the calling computer)
// Every request carries credentials: an account's e-mail or userUniqueId with its password, or for
// find account also the panel's built-in service user, who learns only whether an account exists.
// Wrong credentials, and the service user's lookups of e-mails without an account, get 401 or 404
// and slow the address down; an address that must wait gets a system message (201) that the panel
// shows. A database that cannot be reached gives 503.
class Gateway {
 public:
  static constexpr size_t kMaxBodyBytes = 64 * 1024;
  static constexpr size_t kMaxOsIdBytes = 256;
  static constexpr size_t kMaxProductIdBytes = 64;
  // Returned in the system message's returnStatus and messageNumber while an address must wait.
  static constexpr int kSlowDownStatus = 429;

  using Log = std::function<void(const std::string&)>;

  Gateway(AccountStorage& storage, PasswordHasher& hasher, AddressThrottle& throttle, Log log);
  // With the throttle of this process alone.
  Gateway(AccountStorage& storage, PasswordHasher& hasher, LoginThrottle& throttle, Log log);

  GatewayReply FindAccount(std::string_view email, const Caller& caller);
  GatewayReply ReadAccount(std::string_view id, const Caller& caller);
  GatewayReply UpdateDesktop(std::string_view serverId, std::string_view body,
                             const Caller& caller);

 private:
  // The answer to a caller whose address must wait.
  GatewayReply SlowDown(const Caller& caller, std::chrono::seconds wait);
  // Empty when the caller's user name names an account and the password is its own (the account is
  // then in `account`); the refusal otherwise. A wrong password ends `check` as failed.
  std::optional<GatewayReply> Authenticate(const Caller& caller, AddressThrottle::Check& check,
                                           AccountRecord& account);
  // Empty when `key` names the same account.
  std::optional<GatewayReply> SameAccount(std::string_view key, const AccountRecord& account);
  // 503 while the database cannot be reached (logged once until it answers again), else 500.
  GatewayReply StorageFailure(const StoreStatus& status);
  // The answer to a request that the throttle could not admit.
  GatewayReply NotAdmitted(const Caller& caller, const AddressThrottle::Check& check);
  void DatabaseAnswered();

  AccountStorage& storage_;
  PasswordHasher& hasher_;
  std::unique_ptr<ProcessThrottle> ownThrottle_;
  AddressThrottle& throttle_;
  Log log_;
  std::atomic<bool> databaseLost_{false};
};

// The update-desktop body: {"serverId","userUniqueId","computerId","osId","productId",...}.
struct BindRequest {
  std::string serverId;
  std::string userUniqueId;
  uint32_t computerId = 0;
  std::string osId;
  std::string productId;
};
// Empty when the body is such an object, else what is wrong with it.
std::string ParseBindRequest(std::string_view body, BindRequest& request);

}  // namespace orvane::accountd
