#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// Stateless helpers on byte strings (a std::string may hold any byte, zero included).

// Base64 with the RFC 4648 alphabet, '=' padding, no line breaks; 4 * ceil(n / 3) characters.
std::string Base64Encode(std::string_view data);

// Base64 decoding that skips every character outside the 64 data characters (padding, blanks,
// line breaks, anything else). Each 4 data characters give 3 bytes; a trailing group of 3 gives
// 2 bytes, of 2 gives 1 byte; a single trailing character is dropped.
std::string Base64Decode(std::string_view text);

// CRC-32 of ISO-HDLC (the one of zlib and PNG); 0 for empty data.
uint32_t Crc32(std::string_view data);

// A set of byte values.
using CharSet = std::bitset<256>;

// Builds a set from the bytes of a text.
CharSet MakeCharSet(std::string_view members);

// True when the text is non-empty and every byte of it belongs to the set.
bool InCharSet(std::string_view text, const CharSet& set);

// Escapes UTF-8 text for a JSON string: each character >= U+0080 becomes \uXXXX of its UTF-16 code
// unit(s) with upper-case hex digits, each backslash is doubled, every other byte (quotes and
// control characters included) passes unchanged. A byte that does not start a well-formed UTF-8
// sequence becomes \uFFFD.
std::string JsonEscape(std::string_view text);

}  // namespace orvane
