/*
 * Wraps OpenSSL's DES routines behind DesCipher. The constructor schedules one or two keys into a
 * heap-held Keys, and each operation chooses single DES or EDE over k1, k2, k1 by the triple flag.
 * A null keys_ marks an invalid cipher and makes every operation return without writing.
 */
#include "base/des_cipher.h"

// The low-level DES interface is marked deprecated in OpenSSL 3 but stays the fastest way to run
// DES, which the picture stream relies on; single DES is not in the default EVP provider either.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>

namespace orvane {

// k2 is scheduled only for a 16-byte key; triple decides whether it is read.
struct DesCipher::Keys {
  bool triple = false;
  DES_key_schedule k1{};
  DES_key_schedule k2{};
};

DesCipher::DesCipher(std::span<const uint8_t> key) {
  // Any key size other than 8 or 16 leaves keys_ null, which is what valid() reports.
  if (key.size() != 8 && key.size() != 16) return;
  keys_ = std::make_unique<Keys>();
  DES_cblock block;
  std::memcpy(block, key.data(), 8);
  // The unchecked variant takes the key bytes as given, with no parity or weak-key check, so
  // parity bits are ignored.
  DES_set_key_unchecked(&block, &keys_->k1);
  if (key.size() == 16) {
    keys_->triple = true;
    std::memcpy(block, key.data() + 8, 8);
    DES_set_key_unchecked(&block, &keys_->k2);
  }
}

DesCipher::~DesCipher() = default;
DesCipher::DesCipher(DesCipher&&) noexcept = default;
DesCipher& DesCipher::operator=(DesCipher&&) noexcept = default;

bool DesCipher::valid() const {
  return keys_ != nullptr;
}
bool DesCipher::triple() const {
  return keys_ && keys_->triple;
}

void DesCipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  if (!keys_) return;
  DES_cblock i, o;
  // Copying through local blocks lets in and out be the same buffer.
  std::memcpy(i, in, 8);
  if (keys_->triple) {
    // Two-key triple DES passes k1 as both the first and the third key.
    DES_ecb3_encrypt(&i, &o, &keys_->k1, &keys_->k2, &keys_->k1, DES_ENCRYPT);
  } else {
    DES_ecb_encrypt(&i, &o, &keys_->k1, DES_ENCRYPT);
  }
  std::memcpy(out, o, 8);
}

void DesCipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  if (!keys_) return;
  DES_cblock i, o;
  std::memcpy(i, in, 8);
  if (keys_->triple) {
    DES_ecb3_encrypt(&i, &o, &keys_->k1, &keys_->k2, &keys_->k1, DES_DECRYPT);
  } else {
    DES_ecb_encrypt(&i, &o, &keys_->k1, DES_DECRYPT);
  }
  std::memcpy(out, o, 8);
}

void DesCipher::EncryptEcb(const uint8_t* in, uint8_t* out, size_t n) const {
  // A tail shorter than 8 bytes is left unprocessed: with n = 20, only bytes 0-15 are handled.
  for (size_t off = 0; off + kBlock <= n; off += kBlock) EncryptBlock(in + off, out + off);
}

void DesCipher::DecryptEcb(const uint8_t* in, uint8_t* out, size_t n) const {
  for (size_t off = 0; off + kBlock <= n; off += kBlock) DecryptBlock(in + off, out + off);
}

void DesCipher::EncryptCbc(const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv) const {
  if (!keys_ || n < kBlock) return;
  // Rounds down to whole blocks, so n = 20 becomes 16. Below 8 bytes nothing happens and iv keeps
  // its value.
  n -= n % kBlock;
  DES_cblock v;
  std::memcpy(v, iv, 8);
  if (keys_->triple) {
    DES_ede3_cbc_encrypt(in, out, static_cast<long>(n), &keys_->k1, &keys_->k2, &keys_->k1, &v,
                         DES_ENCRYPT);
  } else {
    DES_ncbc_encrypt(in, out, static_cast<long>(n), &keys_->k1, &v, DES_ENCRYPT);
  }
  // The chaining vector that OpenSSL advanced is written back, so the next call continues the
  // chain.
  std::memcpy(iv, v, 8);
}

void DesCipher::DecryptCbc(const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv) const {
  if (!keys_ || n < kBlock) return;
  n -= n % kBlock;
  DES_cblock v;
  std::memcpy(v, iv, 8);
  if (keys_->triple) {
    DES_ede3_cbc_encrypt(in, out, static_cast<long>(n), &keys_->k1, &keys_->k2, &keys_->k1, &v,
                         DES_DECRYPT);
  } else {
    DES_ncbc_encrypt(in, out, static_cast<long>(n), &keys_->k1, &v, DES_DECRYPT);
  }
  std::memcpy(iv, v, 8);
}

}  // namespace orvane
