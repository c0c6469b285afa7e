#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "account_storage.h"
#include "platform/login_throttle.h"

namespace orvane::accountd {

// Slows password guessing down per network address for the gateway, with the rules of
// LoginThrottle: wrong passwords past the free ones make the address wait, and checks still
// running count as failures until they end.
class AddressThrottle {
 public:
  // One check of an address's credentials; see LoginThrottle::Check. Not admitted when the
  // address must wait first, or when the throttle's state could not be read (storageFailure).
  class Check {
   public:
    Check() = default;
    Check(Check&& other) noexcept;
    Check& operator=(Check&& other) noexcept;
    ~Check();

    bool admitted() const { return owner_ != nullptr; }
    std::chrono::seconds wait() const { return wait_; }
    // Set (not ok) when the throttle's state could not be read: the request cannot be checked.
    const StoreStatus& storageFailure() const { return failure_; }
    // A wrong password: ends the check; the address's wrong passwords in a row.
    int Failed();

   private:
    friend class AddressThrottle;
    AddressThrottle* owner_ = nullptr;
    std::string address_;
    uint64_t id_ = 0;
    std::chrono::seconds wait_{0};
    StoreStatus failure_;
  };

  virtual ~AddressThrottle() = default;
  virtual Check Admit(const std::string& address) = 0;

 protected:
  Check Admitted(std::string address, uint64_t id);
  static Check Refused(std::chrono::seconds wait);
  static Check Unchecked(StoreStatus failure);
  // The end of an admitted check; returns the address's wrong passwords in a row.
  virtual int Ended(const std::string& address, uint64_t id, bool failed) = 0;
};

// The throttle of this process alone: enough when one process serves the database.
class ProcessThrottle : public AddressThrottle {
 public:
  explicit ProcessThrottle(LoginThrottle& throttle) : throttle_(throttle) {}
  Check Admit(const std::string& address) override;

 protected:
  int Ended(const std::string& address, uint64_t id, bool failed) override;

 private:
  LoginThrottle& throttle_;
  std::mutex mutex_;
  uint64_t nextId_ = 1;
  std::map<uint64_t, LoginThrottle::Check> checks_;
};

// The throttle kept in the database, so that the waiting time holds whichever process answers the
// address. A check counts as running for at most kCheckLease after the address's last change (a
// process that ended in the middle of one does not hold the address forever). Addresses without a
// wrong password for LoginThrottle::kForgetAfter are removed, at most once a minute.
class DatabaseThrottle : public AddressThrottle {
 public:
  static constexpr std::chrono::seconds kCheckLease{60};
  using Now = std::function<int64_t()>;  // milliseconds since 1970

  explicit DatabaseThrottle(AccountStorage& storage, Now now = {});
  Check Admit(const std::string& address) override;

 protected:
  int Ended(const std::string& address, uint64_t id, bool failed) override;

 private:
  AccountStorage& storage_;
  Now now_;
  std::mutex mutex_;
  int64_t lastCleanup_ = 0;
};

}  // namespace orvane::accountd
