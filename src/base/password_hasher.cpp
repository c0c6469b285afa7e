/*
 * Wraps libsodium for password hashing, random bytes and keyed digests. Every entry point first
 * calls SodiumReady, which runs sodium_init once per process and keeps its result. Hash and Verify
 * each hold a Slot on the hasher's semaphore while libsodium works, so at most kParallel Argon2id
 * runs of one hasher overlap and later callers block until one ends. VerifyNothing builds a decoy
 * hash once, under a once_flag, and then verifies against it, so unknown names cost about as much
 * as real ones.
 */
#include "base/password_hasher.h"

#include <sodium.h>

namespace orvane {

namespace {

// The function-local static is initialised once and thread-safely; a failed start is remembered
// and reported as false on every later call, without a retry.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Holds one of the hashing slots for its lifetime.
class Slot {
 public:
  // Blocks in the constructor until a slot is free; the destructor's release runs on every exit
  // path, including the early return after a failed hash.
  explicit Slot(std::counting_semaphore<PasswordHasher::kParallel>& slots) : slots_(slots) {
    slots_.acquire();
  }
  ~Slot() { slots_.release(); }

 private:
  std::counting_semaphore<PasswordHasher::kParallel>& slots_;
};

}  // namespace

PasswordHasher::Cost PasswordHasher::Interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Cost PasswordHasher::Minimal() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::PasswordHasher(Cost cost) : cost_(cost) {}

bool PasswordHasher::Hash(std::string_view password, std::string& hash, std::string& error) {
  if (!SodiumReady()) {
    error = "libsodium cannot start";
    return false;
  }
  // crypto_pwhash_STRBYTES covers the longest string form including its terminating zero, which
  // lets `out` be assigned as a C string below.
  char out[crypto_pwhash_STRBYTES];
  // Taken after the start check, so only the hashing call itself waits for a slot.
  Slot slot(running_);
  // libsodium picks the salt and writes it into the string together with the algorithm and cost,
  // which is why Verify needs no Cost. Any nonzero result is reported as lack of memory.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost_.operations,
                            cost_.memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    error = "not enough memory to hash the password";
    return false;
  }
  hash = out;
  return true;
}

bool PasswordHasher::Verify(std::string_view hash, std::string_view password) {
  // libsodium reads the hash as a C string of at most crypto_pwhash_STRBYTES bytes.
  if (!SodiumReady() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  // Zero-filled so the copy is always terminated: even a hash of STRBYTES - 1 bytes leaves the
  // last byte zero.
  char stored[crypto_pwhash_STRBYTES] = {};
  hash.copy(stored, hash.size());
  Slot slot(running_);
  // The cost comes from the stored string, not from cost_.
  return crypto_pwhash_str_verify(stored, password.data(), password.size()) == 0;
}

void PasswordHasher::VerifyNothing(std::string_view password) {
  // The decoy is the hash of 16 random bytes under cost_, made once per hasher; concurrent first
  // callers wait until it exists.
  std::call_once(decoyMade_, [this] {
    std::string error;
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    Hash(std::string_view(reinterpret_cast<const char*>(random), sizeof random), decoy_, error);
  });
  // The result is discarded; only the time spent matters.
  Verify(decoy_, password);
}

std::string SecureRandomBytes(size_t size) {
  // The random source works before and without a successful start; starting picks its fastest
  // implementation.
  SodiumReady();
  std::string bytes(size, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

// A key longer than crypto_generichash_KEYBYTES_MAX or a size outside BYTES_MIN..BYTES_MAX gives
// an empty string instead of a digest, so callers must treat empty as failure.
std::string KeyedDigest(std::string_view key, std::string_view data, size_t size) {
  if (!SodiumReady() || key.size() > crypto_generichash_KEYBYTES_MAX ||
      size < crypto_generichash_BYTES_MIN || size > crypto_generichash_BYTES_MAX) {
    return {};
  }
  std::string out(size, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                     reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                     reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return out;
}

}  // namespace orvane
