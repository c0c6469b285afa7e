#pragma once

#include <string>
#include <string_view>

namespace orvane::test {

inline std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// Known answers computed by tests/data/servicelink/known_answers.sh with the openssl command-line
// tool (`openssl enc -des-ede-ecb / -des-ede-cbc / -des-ecb / -des-cbc -nopad`: block 0 = the seed
// enciphered in ECB, then CBC from it over the padded data) and zlib's CRC-32, independently of
// our sealing code.
inline const std::string kKnownKey = FromHex("0123456789ABCDEFFEDCBA9876543210");

// A reply frame under kKnownKey: type 4, payload "JPEG-part" sealed with single DES, session id
// 55 66 77 88, header seed 30..37, payload seed 40..47.
inline const std::string kKnownReplyFrame = FromHex(
    "033bfd3355a8582f5ec464a9246fdf55c64f7a7c25e0ebedbc3cf4f40dd1ef6607cf230ce670fb553a773f"
    "5a4be46e59c4");

}  // namespace orvane::test
