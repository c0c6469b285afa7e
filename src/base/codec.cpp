#include "base/codec.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>

namespace orvane {

namespace {

// Value of a Base64 data character, or -1 for any other byte.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes one well-formed UTF-8 sequence at text[pos]; returns its length (0 when malformed) and
// stores the code point.
size_t DecodeUtf8(std::string_view text, size_t pos, uint32_t& code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  size_t length;
  // The second byte's range narrows per lead byte to reject overlong forms (E0, F0), surrogates
  // (ED) and code points above U+10FFFF (F4); E0 80 80 fails because 0x80 is below 0xA0.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Too few bytes left for the length the lead byte announces counts as malformed.
  if (text.size() - pos < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = byte(i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) return 0;
    // Each continuation byte adds 6 bits: E2 82 AC gives ((0x2 << 6 | 0x02) << 6) | 0x2C = U+20AC.
    code = (code << 6) | (c & 0x3F);
  }
  return length;
}

void AppendUnicodeEscape(std::string& out, uint32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

std::string Base64Encode(std::string_view data) {
  // Sized up front to the padded length: 5 bytes give 4 * ((5 + 2) / 3) = 8 characters.
  std::string out(4 * ((data.size() + 2) / 3), '\0');
  if (data.empty()) return out;
  // EVP_EncodeBlock takes an int length, so encode in chunks of a multiple of 3 bytes.
  constexpr size_t kChunk = 3 * (1 << 20);
  size_t written = 0;
  for (size_t pos = 0; pos < data.size(); pos += kChunk) {
    const size_t n = std::min(kChunk, data.size() - pos);
    // Only the last chunk can fall short of a multiple of 3, so padding appears only at the end.
    // The returned count advances the write position.
    written += EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                               reinterpret_cast<const unsigned char*>(data.data() + pos),
                               static_cast<int>(n));
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t group = 0;
  int count = 0;
  for (const char ch : text) {
    const int value = Base64Value(static_cast<unsigned char>(ch));
    if (value < 0) continue;
    // Four 6-bit values fill 24 bits, which split into three bytes.
    group = (group << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>(group >> 8);
      out += static_cast<char>(group);
      group = 0;
      count = 0;
    }
  }
  // Leftover bits: 3 characters hold 18 bits, whose top 16 are two bytes; 2 characters hold 12
  // bits, whose top 8 are one byte. "TWE" gives group 79236, and shifting by 10 and by 2 yields
  // "M" and "a".
  if (count == 3) {
    out += static_cast<char>(group >> 10);
    out += static_cast<char>(group >> 2);
  } else if (count == 2) {
    out += static_cast<char>(group >> 4);
  }
  return out;
}

uint32_t Crc32(std::string_view data) {
  return static_cast<uint32_t>(
      crc32_z(0L, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

CharSet MakeCharSet(std::string_view members) {
  CharSet set;
  for (const char c : members) set.set(static_cast<unsigned char>(c));
  return set;
}

bool InCharSet(std::string_view text, const CharSet& set) {
  // An empty text is false, so an empty field never passes as a member of any set.
  if (text.empty()) return false;
  for (const char c : text) {
    if (!set.test(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      // ASCII bytes are copied as they are; only a backslash gets a second one in front.
      if (c == '\\') out += '\\';
      out += c;
      ++pos;
      continue;
    }
    uint32_t code = 0;
    const size_t length = DecodeUtf8(text, pos, code);
    if (length == 0) {
      // A malformed byte is replaced and skipped on its own, so decoding resumes at the very next
      // byte.
      AppendUnicodeEscape(out, 0xFFFD);
      ++pos;
      continue;
    }
    if (code >= 0x10000) {
      // Code points above U+FFFF become a UTF-16 pair: U+1F600 minus 0x10000 is 0xF600, which
      // gives D83D and DE00.
      code -= 0x10000;
      AppendUnicodeEscape(out, 0xD800 | (code >> 10));
      AppendUnicodeEscape(out, 0xDC00 | (code & 0x3FF));
    } else {
      AppendUnicodeEscape(out, code);
    }
    pos += length;
  }
  return out;
}

}  // namespace orvane
