/*
 * Checks DesCipher against fixed ciphertexts for single and two-key triple DES in ECB and CBC
 * mode, decrypting each back to its plaintext. It also checks that a 16-byte key with equal halves
 * acts as single DES, and that keys of 0, 7, 9, 15 or 24 bytes leave the cipher invalid.
 */
#include "base/des_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Reads two hex digits per byte and drops an odd last digit, so an empty iv field gives an empty
  // vector.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Expected values computed with the openssl command line tool, e.g.
//   printf 'Now is the time for all ' | openssl enc -des-ede-cbc -K <key> -iv <iv> -nopad | xxd -p
struct KnownAnswer {
  const char* name;
  const char* key;
  const char* plain;  // hex
  const char* iv;     // empty for ECB
  const char* cipher;
};

const KnownAnswer kAnswers[] = {
    {"des-ecb", "0123456789abcdef", "4e6f772069732074", "", "3fa40e8a984d4815"},
    {"des-ede-ecb", "0123456789abcdeffedcba9876543210", "4e6f772069732074", "", "d80a0d8b2bae5e4e"},
    {"des-cbc", "0123456789abcdef", "4e6f77206973207468652074696d6520666f7220616c6c20",
     "1234567890abcdef", "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
    {"des-ede-cbc", "0123456789abcdeffedcba9876543210",
     "4e6f77206973207468652074696d6520666f7220616c6c20", "1234567890abcdef",
     "f85d4ab92066789e1d0430671f28ae7ab9627d35385d2e24"},
};

TEST(DesCipher, MatchesKnownAnswersBothWays) {
  for (const auto& ka : kAnswers) {
    SCOPED_TRACE(ka.name);
    DesCipher cipher(Hex(ka.key));
    ASSERT_TRUE(cipher.valid());
    auto plain = Hex(ka.plain);
    auto expected = Hex(ka.cipher);
    std::vector<uint8_t> out(plain.size()), back(plain.size());
    if (std::string(ka.iv).empty()) {
      cipher.EncryptEcb(plain.data(), out.data(), plain.size());
      cipher.DecryptEcb(out.data(), back.data(), out.size());
    } else {
      auto iv = Hex(ka.iv);
      cipher.EncryptCbc(plain.data(), out.data(), plain.size(), iv.data());
      // EncryptCbc advances iv in place to the last cipher block, so it is reloaded from the table
      // before decrypting with the same starting vector.
      EXPECT_EQ(std::vector<uint8_t>(expected.end() - 8, expected.end()), iv);
      iv = Hex(ka.iv);
      cipher.DecryptCbc(out.data(), back.data(), out.size(), iv.data());
    }
    EXPECT_EQ(expected, out);
    EXPECT_EQ(plain, back);
  }
}

TEST(DesCipher, TwoKeyTripleWithEqualHalvesIsSingleDes) {
  // With equal halves, encrypt-decrypt-encrypt under one key has its middle two steps cancel, so
  // the result equals single DES under the first 8 bytes.
  auto key = Bytes("abcdefghabcdefgh");
  DesCipher triple(key);
  DesCipher single(std::span<const uint8_t>(key).first(8));
  uint8_t a[8], b[8];
  const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  triple.EncryptBlock(block, a);
  single.EncryptBlock(block, b);
  EXPECT_TRUE(std::equal(a, a + 8, b));
}

TEST(DesCipher, RejectsKeysOfOtherSizes) {
  for (size_t n : {0, 7, 9, 15, 24}) {
    std::vector<uint8_t> key(n, 0x11);
    DesCipher cipher(key);
    EXPECT_FALSE(cipher.valid()) << n;
    uint8_t block[8] = {}, out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // An invalid cipher leaves the output buffer untouched, as out[0] still holding 9 shows; 24
    // bytes, a three-key length, is refused like the others.
    cipher.EncryptBlock(block, out);
    EXPECT_EQ(9, out[0]);
  }
}

}  // namespace
}  // namespace orvane
