#pragma once

#include <cstddef>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

namespace orvane {

// libsodium's pieces the programs use, in this one place.
//
// Passwords are kept only as slow salted Argon2id hashes (libsodium's self-describing string form,
// which names its own cost, so hashes made with another cost still verify). Each hash or check
// takes a deliberate amount of time and memory; at most kParallel run at once, so a flood of
// sign-ins cannot exhaust the machine's memory.
class PasswordHasher {
 public:
  struct Cost {
    unsigned long long operations;
    size_t memoryBytes;
  };
  // The cost of every hash the service makes: libsodium's interactive limits.
  static Cost Interactive();
  // The smallest cost libsodium allows; for tests of the logic around hashing.
  static Cost Minimal();

  static constexpr std::ptrdiff_t kParallel = 2;

  explicit PasswordHasher(Cost cost = Interactive());

  // False with a reason when libsodium cannot start or hashing runs out of memory.
  bool Hash(std::string_view password, std::string& hash, std::string& error);
  bool Verify(std::string_view hash, std::string_view password);
  // Spends as long as a check against a real hash, for names that have no account, so that the
  // time of a refusal does not tell whether an account exists.
  void VerifyNothing(std::string_view password);

 private:
  Cost cost_;
  std::once_flag decoyMade_;
  std::string decoy_;
  std::counting_semaphore<kParallel> running_{kParallel};
};

// `size` bytes from the system's secure random source.
std::string SecureRandomBytes(size_t size);

// BLAKE2b of `data` under `key` (at most 64 bytes; empty: unkeyed), `size` bytes long (16 to 64).
// Empty when libsodium cannot start or a length is out of range.
std::string KeyedDigest(std::string_view key, std::string_view data, size_t size);

}  // namespace orvane
