#include "app/codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace orvane {
namespace {

using namespace std::string_literals;

TEST(Base64, EncodesRfc4648Vectors) {
  // The s suffix on the last input keeps its trailing zero byte; without it the literal would end
  // there and only two bytes would be encoded.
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

TEST(Base64, DecodeSkipsForeignCharactersAndShortTails) {
  const std::pair<std::string, std::string> cases[] = {
      {"Qm9ndXNLZXlW\r\nYWx1ZTAwMQ==", "BogusKeyValue001"},  // 16 bytes despite the line break
      {" Zm9v YmFy ", "foobar"},
      {"Zm9vY", "foo"},  // a single trailing character is dropped
      {"Zm9vYg", "foob"},
      {"Zm9vYmE", "fooba"},
      {"=*!", ""},
  };
  // Characters outside the alphabet are skipped, so "=*!" gives nothing; a tail of two or three
  // characters still yields one or two bytes, while a lone tail character carries only six bits
  // and yields none.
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

// Reads the same answer from sysfs, a different source than the one the code uses.
TEST(AdapterAddress, MatchesFirstNonZeroInterfaceOfSysfs) {
  // Keyed by ifindex so that begin() is the interface with the lowest index, the one the expected
  // value takes.
  std::map<int, uint64_t> byIndex;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
    int index = 0, type = 0;
    std::string text;
    std::ifstream(entry.path() / "ifindex") >> index;
    std::ifstream(entry.path() / "type") >> type;
    std::ifstream(entry.path() / "address") >> text;
    if (type == 772 || text.size() != 17) continue;  // loopback, or not a 6-byte address
    // A 17-character text such as "00:11:22:33:44:ab" loses its colons through the six substrings
    // and parses as 0x0011223344AB.
    const uint64_t address =
        std::stoull(text.substr(0, 2) + text.substr(3, 2) + text.substr(6, 2) + text.substr(9, 2) +
                        text.substr(12, 2) + text.substr(15, 2),
                    nullptr, 16);
    if (address != 0) byIndex.emplace(index, address);
  }
  EXPECT_EQ(AdapterAddress(), byIndex.empty() ? 0 : byIndex.begin()->second);
}

}  // namespace
}  // namespace orvane
