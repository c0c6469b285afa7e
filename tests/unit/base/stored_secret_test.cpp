/*
 * Tests that secrets round-trip through EncodeStoredSecret and DecodeStoredSecret. The cipher
 * bytes always gain one final block, and any other input decodes to an empty string.
 */
#include "base/stored_secret.h"

#include <gtest/gtest.h>

#include "base/codec.h"

namespace orvane {
namespace {

TEST(StoredSecret, RoundTripsAndHasOneFinalBlock) {
  struct Case {
    std::string text;
    size_t cipherBytes;
  } cases[] = {{"", 8},
               {"1234567", 8},
               {"12345678", 16},
               {"123456789", 16},
               {std::string("a\0b\xff", 4), 8},
               {std::string(100, 'x'), 104}};
  for (const Case& c : cases) {
    std::string encoded = EncodeStoredSecret(c.text);
    // The cipher grows to the next multiple of 8 beyond the text length: 7 bytes give 8, 8 bytes
    // give 16, and 100 bytes give 104.
    EXPECT_EQ(Base64Decode(encoded).size(), c.cipherBytes) << c.text;
    EXPECT_EQ(DecodeStoredSecret(encoded), c.text) << c.text;
  }
  // Same text, same form: blocks are enciphered independently.
  EXPECT_EQ(EncodeStoredSecret("secret"), EncodeStoredSecret("secret"));
  EXPECT_NE(EncodeStoredSecret("secret"), Base64Encode(std::string("secret\0\x06", 8)));
}

TEST(StoredSecret, AnythingElseDecodesToEmpty) {
  std::string good = EncodeStoredSecret("password");
  std::string tampered = Base64Decode(good);
  tampered[10] ^= 0x55;  // a damaged final block: its count byte no longer fits
  // Bad base64, a cut form, a block of zero bytes and a damaged final block all decode alike, to
  // nothing.
  for (const std::string& bad :
       {std::string(""), std::string("abc"), std::string("!!!!"), good.substr(0, good.size() - 4),
        Base64Encode(std::string(8, '\0')), Base64Encode(tampered)}) {
    EXPECT_EQ(DecodeStoredSecret(bad), "") << bad;
  }
}

}  // namespace
}  // namespace orvane
