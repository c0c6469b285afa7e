/*
 * Checks that EncodeStoredSecret pads text into whole 8-byte blocks, enciphers them and writes
 * Base64, that DecodeStoredSecret restores the exact text, zero bytes included, or gives an empty
 * string for anything else, and how ComputerIdentifier joins a machine id and an adapter address.
 */
#include "app/stored_secret.h"

#include <gtest/gtest.h>

#include "app/codec.h"
#include "app/computer_identifier.h"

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
  // At least one pad byte is always added: 7 bytes fill one 8-byte block, exactly 8 need a second
  // block, and 100 bytes grow to 104.
  for (const Case& c : cases) {
    std::string encoded = EncodeStoredSecret(c.text);
    EXPECT_EQ(Base64Decode(encoded).size(), c.cipherBytes) << c.text;
    EXPECT_EQ(DecodeStoredSecret(encoded), c.text) << c.text;
  }
  // Same text, same form: blocks are enciphered independently.
  EXPECT_EQ(EncodeStoredSecret("secret"), EncodeStoredSecret("secret"));
  // The stored form must differ from the bare padded text in Base64, so the blocks are enciphered
  // and not only padded.
  EXPECT_NE(EncodeStoredSecret("secret"), Base64Encode(std::string("secret\0\x06", 8)));
}

TEST(StoredSecret, AnythingElseDecodesToEmpty) {
  std::string good = EncodeStoredSecret("password");
  std::string tampered = Base64Decode(good);
  tampered[10] ^= 0x55;  // a damaged final block: its count byte no longer fits
  for (const std::string& bad :
       {std::string(""), std::string("abc"), std::string("!!!!"), good.substr(0, good.size() - 4),
        Base64Encode(std::string(8, '\0')), Base64Encode(tampered)}) {
    EXPECT_EQ(DecodeStoredSecret(bad), "") << bad;
  }
}

TEST(ComputerIdentifier, CombinesMachineIdAndAdapter) {
  // Surrounding whitespace is trimmed, an empty id becomes 0, the address prints as 12 upper-case
  // hex digits, and only both missing gives UNKNOWN.
  EXPECT_EQ(ComputerIdentifier(" 0a1b2c \n", 0x0011223344AB), "0a1b2c-0011223344AB");
  EXPECT_EQ(ComputerIdentifier("", 0xA0B1C2D3E4F5), "0-A0B1C2D3E4F5");
  EXPECT_EQ(ComputerIdentifier("  \n", 0), "UNKNOWN");
  EXPECT_EQ(ComputerIdentifier("id", 0), "id-000000000000");
  std::string here = ComputerIdentifier();
  EXPECT_FALSE(here.empty());
}

}  // namespace
}  // namespace orvane
