#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "account/remembered_password.h"

namespace QKeychain {
class Job;
}  // namespace QKeychain

namespace orvane {

// The user's keyring through the freedesktop Secret Service (QtKeychain), for the program's own
// secrets under the service name "orvane". Each call runs the toolkit's event loop (without user
// input) until the keyring answers or `deadline` passes (a keyring that asks the user to unlock it
// or hangs), so it never blocks for longer. A keyring that let the deadline pass once is not asked
// again by this object: a request it may still carry out later cannot then cross a newer one.
// Without a running application object every call answers kUnavailable at once. Used on the
// window thread.
class SecretServiceKeyring : public Keyring {
 public:
  static constexpr std::chrono::milliseconds kDeadline{10000};
  static constexpr const char* kServiceName = "orvane";

  explicit SecretServiceKeyring(std::chrono::milliseconds deadline = kDeadline)
      : deadline_(deadline) {}

  Answer Read(std::string_view name, std::string& secret) override;
  Answer Write(std::string_view name, std::string_view secret) override;
  Answer Remove(std::string_view name) override;

 private:
  bool Usable() const;
  // Starts `job`, which deletes itself once finished, and waits for its answer.
  Answer Run(QKeychain::Job* job, std::string_view name, std::string* secret = nullptr);

  std::chrono::milliseconds deadline_;
  bool givenUp_ = false;
};

}  // namespace orvane
