#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace orvane {

// The DES block primitive under one key: single DES (8-byte key) or two-key triple DES in EDE order
// (16-byte key: encrypt with bytes 0-7, decrypt with bytes 8-15, encrypt with bytes 0-7).
// Parity bits of the key are ignored. Works on whole 8-byte blocks only.
class DesCipher {
 public:
  static constexpr size_t kBlock = 8;

  // Key of 8 bytes selects single DES, 16 bytes two-key triple DES; any other size yields a cipher
  // whose valid() is false and whose operations do nothing.
  explicit DesCipher(std::span<const uint8_t> key);
  ~DesCipher();
  DesCipher(DesCipher&&) noexcept;
  DesCipher& operator=(DesCipher&&) noexcept;
  DesCipher(const DesCipher&) = delete;
  DesCipher& operator=(const DesCipher&) = delete;

  bool valid() const;
  bool triple() const;

  void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  void DecryptBlock(const uint8_t* in, uint8_t* out) const;

  // Electronic codebook over n bytes (n a multiple of 8); in and out may be the same buffer.
  void EncryptEcb(const uint8_t* in, uint8_t* out, size_t n) const;
  void DecryptEcb(const uint8_t* in, uint8_t* out, size_t n) const;

  // Cipher block chaining over n bytes (n a multiple of 8) starting from the 8-byte vector iv;
  // iv is updated to the last ciphertext block so calls can be chained.
  void EncryptCbc(const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv) const;
  void DecryptCbc(const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv) const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace orvane
