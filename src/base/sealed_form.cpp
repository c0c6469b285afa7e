/*
 * Seals and opens byte strings in the command session's block format. Seal enciphers the seed into
 * block 0, CBC-chains the whole data blocks from it and closes with a count block. Unseal
 * deciphers blocks 1 onward and uses the final count byte to drop the padding.
 */
#include "base/sealed_form.h"

#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace orvane {

namespace {

constexpr size_t kBlock = DesCipher::kBlock;

uint8_t* Bytes(std::string& text) {
  return reinterpret_cast<uint8_t*>(text.data());
}
const uint8_t* Bytes(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

SealSeed RandomSeed() {
  SealSeed seed{};
  // RAND_bytes returns 1 on success; otherwise the clock XOR a counter shifted into the top 16
  // bits keeps seeds taken in one clock tick apart.
  if (RAND_bytes(seed.data(), static_cast<int>(seed.size())) != 1) {
    // No random source: fall back to the clock, which still gives a fresh vector per message.
    static std::atomic<uint64_t> counter{0};
    const uint64_t value =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (++counter << 48);
    std::memcpy(seed.data(), &value, seed.size());
  }
  return seed;
}

std::string Seal(const DesCipher& cipher, std::string_view plain, const SealSeed& seed) {
  const size_t whole = plain.size() / kBlock * kBlock;
  const size_t rest = plain.size() - whole;
  // For 13 bytes: whole 8, rest 5, 24 output bytes (block 0, one data block, then the 5 leftovers
  // with byte 7 = 5); for 8 bytes the last block is all zeros with count 0.
  std::string out(SealedLength(plain.size()), '\0');
  uint8_t* o = Bytes(out);
  cipher.EncryptBlock(seed.data(), o);
  uint8_t vector[kBlock];
  std::memcpy(vector, o, kBlock);
  cipher.EncryptCbc(Bytes(plain), o + kBlock, whole, vector);
  uint8_t last[kBlock] = {};
  std::memcpy(last, plain.data() + whole, rest);
  last[kBlock - 1] = static_cast<uint8_t>(rest);
  cipher.EncryptCbc(last, o + kBlock + whole, kBlock, vector);
  return out;
}

std::optional<std::string> Unseal(const DesCipher& cipher, std::string_view sealed) {
  const size_t blocks = sealed.size() / kBlock;
  if (blocks < 2 || !cipher.valid()) return std::nullopt;
  uint8_t vector[kBlock];
  std::memcpy(vector, sealed.data(), kBlock);
  std::string plain(sealed.substr(kBlock, (blocks - 1) * kBlock));
  cipher.DecryptCbc(Bytes(plain), Bytes(plain), plain.size(), vector);
  const uint8_t count = static_cast<uint8_t>(plain.back());
  if (count >= kBlock) return std::nullopt;
  // 24 sealed bytes give 16 deciphered; a count of 5 keeps 16 - 8 + 5 = 13 bytes.
  plain.resize(plain.size() - kBlock + count);
  return plain;
}

}  // namespace orvane
