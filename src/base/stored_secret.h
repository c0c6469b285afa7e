#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The reversible form under which passwords, proxy credentials and IP camera records are kept in
// the settings: two-key triple DES in ECB mode under a fixed program key, then Base64.
// The text is enciphered in whole 8-byte blocks followed by one final block holding the 0 to 7
// remaining bytes, zeros, and their count in its last byte; an empty text encodes to one block.
std::string EncodeStoredSecret(std::string_view text);

// The text back; empty for an empty input and for anything that is not a stored secret of this
// program (bad Base64, a length that is no multiple of 8, a bad final block).
std::string DecodeStoredSecret(std::string_view encoded);

}  // namespace orvane
