#include "base/codec.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::string_literals;

TEST(Base64, EncodesRfc4648Vectors) {
  // The s suffix on the last input keeps its trailing zero byte; a plain literal would end there
  // and encode only two bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\x00"s, "//4A"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded) << plain;
    EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
  }
}

TEST(Base64, LargeInputRoundTrips) {
  // 131 is odd, so i * 131 cycles through all 256 byte values, and i >> 11 shifts that cycle every
  // 2048 bytes so the data has no short repeat.
  std::string data(7 << 20, '\0');  // spans several encoding chunks
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 11));
  const std::string encoded = Base64Encode(data);
  // Every 3 input bytes become 4 characters, padding included: the 7,340,032 bytes round up to
  // 2,446,678 groups, so 9,786,712 characters.
  EXPECT_EQ(encoded.size(), 4 * ((data.size() + 2) / 3));
  EXPECT_EQ(encoded.find('\0'), std::string::npos);
  EXPECT_EQ(Base64Decode(encoded), data);
}

TEST(Base64, DecodeSkipsForeignCharactersAndShortTails) {
  const std::pair<std::string, std::string> cases[] = {
      {"Qm9ndXNLZXlW\r\nYWx1ZTAwMQ==", "BogusKeyValue001"},  // 16 bytes despite the line break
      {" Zm9v YmFy ", "foobar"},
      {"Zm9vY", "foo"},  // a single trailing character is dropped
      {"Zm9vYg", "foob"},
      {"Zm9vYmE", "fooba"},
      {"=*!", ""},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(Base64Decode(text), plain) << text;
}

TEST(Crc32, MatchesIsoHdlc) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("\0"s), 0xD202EF8Du);
}

TEST(InCharSet, NeedsEveryByteAndAtLeastOne) {
  const CharSet digits = MakeCharSet("0123456789");
  EXPECT_TRUE(InCharSet("0815", digits));
  EXPECT_FALSE(InCharSet("", digits));
  EXPECT_FALSE(InCharSet("08a15", digits));
  EXPECT_FALSE(InCharSet("08\0"s, digits));
  EXPECT_TRUE(InCharSet("\xFF", MakeCharSet("\xFF")));
}

TEST(JsonEscape, EscapesNonAsciiAsUtf16AndDoublesBackslash) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain \"quoted\"\t\n", "plain \"quoted\"\t\n"},
      {"a\\b", "a\\\\b"},
      {"\xC3\xA9t\xC3\xA9", "\\u00E9t\\u00E9"},   // é
      {"\xE2\x82\xAC", "\\u20AC"},                // €
      {"\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},     // U+1F600, a surrogate pair
      {"x\xFFy", "x\\uFFFDy"},                    // not UTF-8
      {"\xE2\x82", "\\uFFFD\\uFFFD"},             // cut short
      {"\xED\xA0\x80", "\\uFFFD\\uFFFD\\uFFFD"},  // encoded surrogate
      {"\xC0\xAF", "\\uFFFD\\uFFFD"},             // overlong
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(JsonEscape(text), escaped) << escaped;
}

}  // namespace
}  // namespace orvane
