/*
 * Answers the account gateway's three requests from the account storage, each in the same order:
 * the address throttle admits the caller, the Basic credentials are checked against the stored
 * password hash, the path must name the signed-in account, and only then is the storage read or
 * changed. A wrong password, or a service-user lookup of an e-mail without an account, marks the
 * throttle check as failed, so repeated guesses make the address wait. Every storage failure
 * becomes 503 or 500 through StorageFailure, which shares databaseLost_ with DatabaseAnswered so
 * that losing and regaining the database are each logged once per change. ParseBindRequest checks
 * the update-desktop body before anything is bound.
 */
#include "gateway.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/product.h"
#include "random_ids.h"

namespace orvane::accountd {

namespace {

// The system message code that makes the panel show the message.
constexpr int kShowMessage = 2;

// The serving layer adds the WWW-Authenticate header to every 401, so the panel is asked for Basic
// credentials.
GatewayReply Unauthorized() {
  return PlainReply(401, "Unauthorized");
}

// A string member of at most `limit` bytes; empty error text when it is one.
std::string StringMember(const nlohmann::json& object, const char* key, size_t limit,
                         std::string& out) {
  // A missing key and a non-string value give the same error text.
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::string(key) + " must be a string";
  out = it->get<std::string>();
  // `out` is already assigned when the length check fails, e.g. a 300-byte osId fills request.osId
  // and returns "osId is too long".
  if (out.size() > limit) return std::string(key) + " is too long";
  return {};
}

}  // namespace

std::string ParseBindRequest(std::string_view body, BindRequest& request) {
  // Checked before parsing so the parser never sees more than kMaxBodyBytes, even when called
  // outside UpdateDesktop.
  if (body.size() > Gateway::kMaxBodyBytes) return "the body is too large";
  // With exceptions turned off, malformed JSON yields a discarded value instead of throwing.
  nlohmann::json root = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (root.is_discarded()) return "the body is not JSON";
  if (!root.is_object()) return "the body is not a JSON object";
  // The first failing member is the one reported; serverId and userUniqueId are bounded only by
  // the body size.
  std::string error = StringMember(root, "serverId", Gateway::kMaxBodyBytes, request.serverId);
  if (error.empty()) {
    error = StringMember(root, "userUniqueId", Gateway::kMaxBodyBytes, request.userUniqueId);
  }
  if (error.empty()) error = StringMember(root, "osId", Gateway::kMaxOsIdBytes, request.osId);
  if (error.empty()) {
    error = StringMember(root, "productId", Gateway::kMaxProductIdBytes, request.productId);
  }
  if (!error.empty()) return error;
  auto id = root.find("computerId");
  // Floats are neither unsigned nor integer and are refused; a negative integer such as -1 is
  // refused by the sign test. When the key is missing, `whole` is false and short-circuits, so the
  // end iterator is never dereferenced.
  bool whole = id != root.end() &&
               (id->is_number_unsigned() || (id->is_number_integer() && id->get<int64_t>() >= 0));
  // 4294967295 passes; 4294967296 is refused here rather than wrapped by the narrowing cast below.
  if (!whole || id->get<uint64_t>() > UINT32_MAX) {
    return "computerId must be a whole number from 0 to 4294967295";
  }
  request.computerId = uint32_t(id->get<uint64_t>());
  return {};
}

Gateway::Gateway(AccountStorage& storage, PasswordHasher& hasher, AddressThrottle& throttle,
                 Log log)
    : storage_(storage), hasher_(hasher), throttle_(throttle), log_(std::move(log)) {}

// ownThrottle_ is declared before throttle_, so it is built first and throttle_ binds to a live
// object; swapping the two members would bind a reference to an empty pointer.
Gateway::Gateway(AccountStorage& storage, PasswordHasher& hasher, LoginThrottle& throttle, Log log)
    : storage_(storage),
      hasher_(hasher),
      ownThrottle_(std::make_unique<ProcessThrottle>(throttle)),
      throttle_(*ownThrottle_),
      log_(std::move(log)) {}

GatewayReply Gateway::NotAdmitted(const Caller& caller, const AddressThrottle::Check& check) {
  // A throttle that could not reach the storage answers like any storage failure, not with a wait.
  if (!check.storageFailure().ok()) return StorageFailure(check.storageFailure());
  return SlowDown(caller, check.wait());
}

void Gateway::DatabaseAnswered() {
  // exchange returns the previous value, so only the first answer after a loss is logged.
  if (databaseLost_.exchange(false)) log_("The database answers again");
}

GatewayReply Gateway::SlowDown(const Caller& caller, std::chrono::seconds wait) {
  std::string seconds = std::to_string(wait.count());
  log_(caller.address + " must wait " + seconds + " s after repeated wrong passwords");
  // The panel shows a system message only from a 201 reply, so the refusal keeps that status.
  GatewayReply reply =
      SystemMessageReply(kShowMessage, kSlowDownStatus,
                         "Too many wrong passwords from this computer. Try again in " + seconds +
                             (wait.count() == 1 ? " second." : " seconds."),
                         kSlowDownStatus);
  // Clamped to at least 1 because the header and the "refused" note in the log appear only for
  // values above 0; a wait of 0 still sends "Retry-After: 1".
  reply.retryAfterSeconds = static_cast<int>(std::max<std::chrono::seconds::rep>(wait.count(), 1));
  return reply;
}

std::optional<GatewayReply> Gateway::Authenticate(const Caller& caller,
                                                  AddressThrottle::Check& check,
                                                  AccountRecord& account) {
  StoreStatus found = storage_.FindAccount(caller.user, account);
  // Returns before DatabaseAnswered, so a failing lookup keeps the database marked lost.
  if (found.result == StoreResult::kFailed) return StorageFailure(found);
  DatabaseAnswered();
  bool right = false;
  if (found.ok()) {
    right = hasher_.Verify(account.passwordHash, caller.password);
  } else {
    // The password still goes through the hasher when no account is found, so an unknown user
    // costs a hash too and counts as a failure below just like a wrong password.
    hasher_.VerifyNothing(caller.password);
  }
  if (right) return std::nullopt;
  int inRow = check.Failed();
  log_("Refused the password for " + (caller.user.empty() ? "(no user)" : caller.user) + " from " +
       caller.address + " (" + std::to_string(inRow) + " in a row)");
  return Unauthorized();
}

std::optional<GatewayReply> Gateway::SameAccount(std::string_view key,
                                                 const AccountRecord& account) {
  AccountRecord named;
  StoreStatus found = storage_.FindAccount(key, named);
  if (found.result == StoreResult::kFailed) return StorageFailure(found);
  // Signed in as one account, asking for another (or for none): the credentials do not cover it.
  if (!found.ok() || named.userUniqueId != account.userUniqueId) return Unauthorized();
  return std::nullopt;
}

GatewayReply Gateway::StorageFailure(const StoreStatus& status) {
  if (status.unavailable) {
    // Only the change from reachable to lost is logged; further 503s stay silent until
    // DatabaseAnswered clears the flag.
    if (!databaseLost_.exchange(true)) {
      log_("The database is unreachable, answering 503 until it is back: " + status.error);
    }
    return PlainReply(503, "Service Unavailable: the account database cannot be reached");
  }
  // Other failures leave databaseLost_ as it is and are logged every time.
  log_("Storage failure: " + status.error);
  return PlainReply(500, "Internal Server Error");
}

GatewayReply Gateway::FindAccount(std::string_view email, const Caller& caller) {
  AddressThrottle::Check check = throttle_.Admit(caller.address);
  if (!check.admitted()) return NotAdmitted(caller, check);
  AccountRecord account;
  // Only this exact user and access code take the lookup path; any other credentials, including a
  // wrong access code for the service user, go through Authenticate below.
  if (caller.user == kServiceUser && caller.password == kGuestAccessCode) {
    StoreStatus found = storage_.FindAccount(email, account);
    if (found.result == StoreResult::kFailed) return StorageFailure(found);
    DatabaseAnswered();
    // An id is not an e-mail: looking up by id is for the account's own credentials. Trying
    // e-mails without an account is guessing like trying passwords; finding one clears nothing.
    if (!found.ok() || account.userUniqueId == email) {
      int inRow = check.Failed();
      log_("No account for the e-mail looked up from " + caller.address + " (" +
           std::to_string(inRow) + " in a row)");
      return ErrorPageReply(404, "Not Found", "There is no account with this e-mail address");
    }
    return AccountExistsReply(account);
  }
  // Signed-in callers get the full account, but without desktops, since no list is passed.
  if (auto refused = Authenticate(caller, check, account)) return *refused;
  if (auto other = SameAccount(email, account)) return *other;
  return AccountReply(account);
}

GatewayReply Gateway::ReadAccount(std::string_view id, const Caller& caller) {
  AddressThrottle::Check check = throttle_.Admit(caller.address);
  if (!check.admitted()) return NotAdmitted(caller, check);
  AccountRecord account;
  if (auto refused = Authenticate(caller, check, account)) return *refused;
  if (auto other = SameAccount(id, account)) return *other;
  std::vector<DesktopRecord> desktops;
  StoreStatus listed = storage_.ListDesktops(account.userUniqueId, desktops);
  if (!listed.ok()) return StorageFailure(listed);
  // The desktops are always passed here, so "servers" is present even when the list is empty.
  return AccountReply(account, &desktops);
}

GatewayReply Gateway::UpdateDesktop(std::string_view serverId, std::string_view body,
                                    const Caller& caller) {
  AddressThrottle::Check check = throttle_.Admit(caller.address);
  if (!check.admitted()) return NotAdmitted(caller, check);
  AccountRecord account;
  if (auto refused = Authenticate(caller, check, account)) return *refused;
  // Checked after authentication, so a caller without valid credentials learns nothing about its
  // body.
  if (body.size() > kMaxBodyBytes) return PlainReply(413, "Payload Too Large");
  BindRequest request;
  std::string problem = ParseBindRequest(body, request);
  // Both ids in the body must repeat what the path and the credentials already fix, so a body
  // cannot bind another account or desktop.
  if (problem.empty() && request.serverId != serverId) {
    problem = "serverId differs from the desktop of the address";
  }
  if (problem.empty() && request.userUniqueId != account.userUniqueId) {
    problem = "userUniqueId is not the signed-in account";
  }
  if (!problem.empty()) return PlainReply(400, "Bad Request: " + problem);

  DesktopRecord desktop;
  StoreStatus bound =
      storage_.BindDesktop(account.userUniqueId, serverId, {request.computerId, request.osId},
                           request.productId, RandomId("", 16), desktop);
  std::string what = "Desktop \"" + desktop.serverName + "\" of " + account.email;
  std::string computer = "computer " + std::to_string(request.computerId);
  switch (bound.result) {
    case StoreResult::kDone:
      log_(what + " bound to " + computer + " (" + request.osId + ")");
      return DesktopReply(desktop);
    // An inactive desktop is answered with its record and nothing is logged.
    case StoreResult::kInactive:
      return DesktopReply(desktop);
    case StoreResult::kInUse:
      // Relies on the storage filling desktop.boundTo whenever it reports kInUse.
      log_(what + " is in use by computer " + std::to_string(desktop.boundTo->computerId) +
           "; refused " + computer);
      return ErrorPageReply(409, "Conflict",
                            "This desktop is in use by another computer. The administrator can "
                            "free it with: orvane_accountd release-desktop " +
                                account.email + " \"" + desktop.serverName + "\"");
    case StoreResult::kNotFound:
      return ErrorPageReply(404, "Not Found", "The account has no such desktop");
    // kFailed and any other result not listed end here.
    default:
      return StorageFailure(bound);
  }
}

}  // namespace orvane::accountd
