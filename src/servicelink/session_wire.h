#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/des_cipher.h"
#include "base/sealed_form.h"

namespace orvane {

// The bytes both ends of the command session agree on. All integers are little-endian.
namespace wire {

// Handshake: Hello ->, <- 16-byte challenge, -> token + sealed challenge, <- grant.
inline constexpr std::string_view kHello = "\xC0\xF3\x9A\x10";
inline constexpr size_t kChallengeLength = 16;
inline constexpr size_t kAnswerLength = 16 + SealedLength(kChallengeLength);  // 48
inline constexpr size_t kGrantLength = 1 + SealedLength(23);                  // 33
inline constexpr size_t kGrantRecordLength = 23;  // session id 4, key 16, 3 bytes not read

// Frames: marker byte, sealed 13-byte header, payload.
inline constexpr uint8_t kCommandMarker = 0x02;
inline constexpr uint8_t kReplyMarker = 0x03;
inline constexpr size_t kHeaderLength = 13;
inline constexpr size_t kFrameHeadLength = 1 + SealedLength(kHeaderLength);  // 25
// No frame payload may be announced larger than this; a longer one fails the exchange.
inline constexpr uint32_t kMaxPayload = 16u << 20;

using SessionId = std::array<uint8_t, 4>;

struct FrameHeader {
  SessionId sessionId{};
  uint32_t checksum = 0;
  uint8_t type = 0;
  uint32_t length = 0;  // payload bytes as sent
};

std::string EncodeHeader(const FrameHeader& header);
// Only a text of exactly 13 bytes is a header.
std::optional<FrameHeader> DecodeHeader(std::string_view text);

// The ciphers of one key: two-key triple DES under all 16 bytes and single DES under bytes 8-15
// (the latter seals picture replies).
class SessionCipher {
 public:
  explicit SessionCipher(std::string_view key);
  const DesCipher& Triple() const { return triple_; }
  const DesCipher& Single() const { return single_; }
  const std::string& Key() const { return key_; }

 private:
  std::string key_;
  DesCipher triple_;
  DesCipher single_;
};

// How a reply payload of a given type travels: single DES for picture parts (1 and 4), in the clear
// for 0x80 and above except 200, triple DES for everything else.
enum class PayloadSealing { kTriple, kSingle, kClear };
PayloadSealing ReplySealing(uint8_t type);

// A whole frame: marker, sealed header, payload sealed as given (an empty payload is sent empty,
// with checksum 0). The checksum is the CRC-32 of the plain payload. Fresh random seeds are used
// unless `seeds` gives them (header, payload), which makes the frame reproducible.
using FrameSeeds = std::array<SealSeed, 2>;
std::string BuildFrame(uint8_t marker, const SessionId& sessionId, uint8_t type,
                       std::string_view payload, const SessionCipher& cipher,
                       PayloadSealing sealing, const FrameSeeds* seeds = nullptr);

// Opens a payload as received; nullopt when a sealed payload is unreadable.
std::optional<std::string> TryOpenPayload(std::string_view payload, const SessionCipher& cipher,
                                          PayloadSealing sealing);
// The same, with an unreadable payload opened to an empty text.
std::string OpenPayload(std::string_view payload, const SessionCipher& cipher,
                        PayloadSealing sealing);

}  // namespace wire
}  // namespace orvane
