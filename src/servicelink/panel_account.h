#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The built-in credentials the panel proves itself with to the local service; the service holds
// the same pair.
class PanelAccount {
 public:
  static constexpr std::string_view kKeyText = "Qm9ndXNLZXlWYWx1ZTAwMQ==";
  static constexpr std::string_view kTokenText = "Qm9ndXNBY2NvdW50SWQwMg==";

  // The token as Base64 text.
  std::string_view TokenText() const { return kTokenText; }
  // The 16 bytes of the token, sent in the challenge answer.
  std::string Token() const;
  // The 16-byte account key that seals the handshake.
  std::string Key() const;
};

}  // namespace orvane
