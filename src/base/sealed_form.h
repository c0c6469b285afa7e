#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/des_cipher.h"

namespace orvane {

// The one block format of every enciphered piece of the command session, under an 8-byte block
// cipher E (single or two-key triple DES):
//   block 0       E(seed): the chaining vector, sent as it is
//   blocks 1..k   the whole 8-byte blocks of the data, CBC-chained from block 0
//   last block    the remaining n mod 8 bytes, zero-filled, byte 7 = n mod 8, CBC-chained
// so n bytes seal to 8 * (n / 8 + 2) bytes.
using SealSeed = std::array<uint8_t, 8>;

constexpr size_t SealedLength(size_t plainLength) {
  return 8 * (plainLength / 8 + 2);
}

// A fresh unpredictable seed.
SealSeed RandomSeed();

std::string Seal(const DesCipher& cipher, std::string_view plain, const SealSeed& seed);
inline std::string Seal(const DesCipher& cipher, std::string_view plain) {
  return Seal(cipher, plain, RandomSeed());
}

// Opens a sealed text. Bytes beyond the last whole block are ignored. Fails (nullopt) with fewer
// than two whole blocks, an invalid cipher, or a final count byte above 7.
std::optional<std::string> Unseal(const DesCipher& cipher, std::string_view sealed);

}  // namespace orvane
