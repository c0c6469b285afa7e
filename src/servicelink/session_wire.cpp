/*
 * Builds and reads the session's frames. A 13-byte header (session id, CRC-32 of the plain
 * payload, type byte, payload length) is sealed under the triple cipher after a marker byte, and
 * the payload follows, sealed as the PayloadSealing asks. BuildFrame writes frames; DecodeHeader,
 * ReplySealing and TryOpenPayload read them. SessionCipher cuts both DES ciphers from one key, and
 * ReplySealing picks, by reply type, which of them opens a payload.
 */
#include "servicelink/session_wire.h"

#include <span>

#include "base/codec.h"

namespace orvane::wire {

namespace {

void PutUint32(std::string& out, uint32_t value) {
  // Least significant byte first: 0x11223344 is written as 44 33 22 11.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

uint32_t GetUint32(std::string_view text, size_t pos) {
  uint32_t value = 0;
  // Reads PutUint32's order back from the highest byte down; pos + 4 must be within text, which
  // DecodeHeader's length check ensures.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(text[pos + i]);
  return value;
}

std::span<const uint8_t> KeyBytes(std::string_view key, size_t offset, size_t length) {
  // A key shorter than offset + length gives an empty span instead of reading past it; a 12-byte
  // key has no bytes 8-15.
  if (key.size() < offset + length) return {};
  return {reinterpret_cast<const uint8_t*>(key.data()) + offset, length};
}

}  // namespace

std::string EncodeHeader(const FrameHeader& header) {
  // Session id 4 + checksum 4 + type 1 + length 4 = 13 bytes, kHeaderLength.
  std::string out(header.sessionId.begin(), header.sessionId.end());
  PutUint32(out, header.checksum);
  out += static_cast<char>(header.type);
  PutUint32(out, header.length);
  return out;
}

std::optional<FrameHeader> DecodeHeader(std::string_view text) {
  if (text.size() != kHeaderLength) return std::nullopt;
  FrameHeader header;
  for (size_t i = 0; i < 4; ++i) header.sessionId[i] = static_cast<uint8_t>(text[i]);
  header.checksum = GetUint32(text, 4);
  header.type = static_cast<uint8_t>(text[8]);
  header.length = GetUint32(text, 9);
  return header;
}

SessionCipher::SessionCipher(std::string_view key)
    : key_(key), triple_(KeyBytes(key, 0, 16)), single_(KeyBytes(key, 8, 8)) {}

PayloadSealing ReplySealing(uint8_t type) {
  if (type == 1 || type == 4) return PayloadSealing::kSingle;
  // Types 1 and 4 are single; 0x90 is clear; 200 (0xC8) and 0x7F fall through to triple.
  if (type >= 0x80 && type != 200) return PayloadSealing::kClear;
  return PayloadSealing::kTriple;
}

std::string BuildFrame(uint8_t marker, const SessionId& sessionId, uint8_t type,
                       std::string_view payload, const SessionCipher& cipher,
                       PayloadSealing sealing, const FrameSeeds* seeds) {
  // Seed 0 seals the header, seed 1 the payload.
  const FrameSeeds used = seeds != nullptr ? *seeds : FrameSeeds{RandomSeed(), RandomSeed()};
  std::string body;
  if (!payload.empty()) {
    switch (sealing) {
      case PayloadSealing::kTriple:
        body = Seal(cipher.Triple(), payload, used[1]);
        break;
      case PayloadSealing::kSingle:
        body = Seal(cipher.Single(), payload, used[1]);
        break;
      case PayloadSealing::kClear:
        body = std::string(payload);
        break;
    }
  }
  // length is the sealed body's size, while the checksum covers the plain payload; an empty
  // payload gives 0 for both.
  const FrameHeader header{sessionId, payload.empty() ? 0 : Crc32(payload), type,
                           static_cast<uint32_t>(body.size())};
  std::string frame(1, static_cast<char>(marker));
  frame += Seal(cipher.Triple(), EncodeHeader(header), used[0]);
  frame += body;
  return frame;
}

std::optional<std::string> TryOpenPayload(std::string_view payload, const SessionCipher& cipher,
                                          PayloadSealing sealing) {
  switch (sealing) {
    case PayloadSealing::kTriple:
      return Unseal(cipher.Triple(), payload);
    case PayloadSealing::kSingle:
      return Unseal(cipher.Single(), payload);
    case PayloadSealing::kClear:
      break;
  }
  // A clear payload is returned as received and never fails.
  return std::string(payload);
}

std::string OpenPayload(std::string_view payload, const SessionCipher& cipher,
                        PayloadSealing sealing) {
  return TryOpenPayload(payload, cipher, sealing).value_or(std::string());
}

}  // namespace orvane::wire
