/*
 * Pads a secret to whole blocks with a count byte, enciphers it in place with one shared DesCipher
 * under a fixed key, then Base64-encodes it; decoding reverses each step.
 */
#include "base/stored_secret.h"

#include <array>
#include <cstdint>

#include "base/codec.h"
#include "base/des_cipher.h"

namespace orvane {
namespace {

constexpr std::array<uint8_t, 16> kStoredSecretKey = {
    0x3E, 0x8C, 0x0A, 0xCE, 0x07, 0x36, 0x04, 0x39, 0x3A, 0x3A, 0xA6, 0x89, 0xC5, 0x00, 0xFE, 0x16};
constexpr size_t kBlock = DesCipher::kBlock;

const DesCipher& Cipher() {
  static const DesCipher cipher(kStoredSecretKey);
  return cipher;
}

uint8_t* Bytes(std::string& s) {
  return reinterpret_cast<uint8_t*>(s.data());
}

}  // namespace

std::string EncodeStoredSecret(std::string_view text) {
  size_t whole = text.size() / kBlock * kBlock;
  size_t rest = text.size() - whole;
  std::string blocks(text);
  blocks.resize(whole + kBlock, '\0');
  // Example: a 13-byte text has rest 5 and grows to 16 bytes, bytes 13 and 14 zero and byte 15
  // holding 5; a 16-byte text gains a whole block ending in 0.
  blocks.back() = static_cast<char>(rest);
  Cipher().EncryptEcb(Bytes(blocks), Bytes(blocks), blocks.size());
  return Base64Encode(blocks);
}

std::string DecodeStoredSecret(std::string_view encoded) {
  if (encoded.empty()) return {};
  std::string blocks = Base64Decode(encoded);
  if (blocks.empty() || blocks.size() % kBlock != 0) return {};
  Cipher().DecryptEcb(Bytes(blocks), Bytes(blocks), blocks.size());
  size_t rest = static_cast<uint8_t>(blocks.back());
  if (rest >= kBlock) return {};  // not a final block of ours (other key, damaged text)
  blocks.resize(blocks.size() - kBlock + rest);
  return blocks;
}

}  // namespace orvane
