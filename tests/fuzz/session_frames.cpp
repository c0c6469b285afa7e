// The command session as the panel reads it: a reply frame (marker, sealed 13-byte header, payload
// sealed as its type says) and the handshake's grant. The first byte chooses the form of the rest:
//   0  a reply frame as received
//   1  a reply type and a plain payload, sealed into a frame first, which must open to the same
//   2  a sealed text opened under both ciphers, and a plain header decoded
//   3  the grant of a handshake

#include "base/codec.h"
#include "base/sealed_form.h"
#include "fuzz/fuzz_input.h"
#include "servicelink/session_wire.h"

namespace orvane {
namespace {

using namespace wire;

const SessionCipher& Cipher() {
  static const SessionCipher cipher(fuzz::kSessionKey);
  return cipher;
}

// What the session does with a received reply frame: the opened payload and type, or nothing.
std::optional<std::pair<uint8_t, std::string>> ReadReply(std::string_view frame) {
  if (frame.size() < kFrameHeadLength || static_cast<uint8_t>(frame[0]) != kReplyMarker) {
    return std::nullopt;
  }
  const auto header = DecodeHeader(
      Unseal(Cipher().Triple(), frame.substr(1, kFrameHeadLength - 1)).value_or(std::string()));
  if (!header || header->length > kMaxPayload) return std::nullopt;
  const std::string_view payload = frame.substr(kFrameHeadLength);
  if (payload.size() != header->length) return std::nullopt;
  if (header->length == 0) return std::make_pair(header->type, std::string());
  auto opened = TryOpenPayload(payload, Cipher(), ReplySealing(header->type));
  if (!opened || Crc32(*opened) != header->checksum) return std::nullopt;
  return std::make_pair(header->type, std::move(*opened));
}

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  using namespace orvane::wire;
  fuzz::InputReader input(fuzz::AsText(data, size));
  switch (input.Byte() % 4) {
    case 0:
      ReadReply(input.Rest());
      break;
    case 1: {
      const uint8_t type = input.Byte();
      const std::string_view payload = input.Rest();
      const FrameSeeds seeds{SealSeed{1, 2, 3, 4, 5, 6, 7, 8}, SealSeed{8, 7, 6, 5, 4, 3, 2, 1}};
      const std::string frame = BuildFrame(kReplyMarker, SessionId{1, 2, 3, 4}, type, payload,
                                           Cipher(), ReplySealing(type), &seeds);
      const auto reply = ReadReply(frame);
      fuzz::Require(reply && reply->first == type && reply->second == payload);
      break;
    }
    case 2: {
      const std::string_view text = input.Rest();
      Unseal(Cipher().Single(), text);
      Unseal(Cipher().Triple(), text);
      if (const auto header = DecodeHeader(text)) fuzz::Require(EncodeHeader(*header) == text);
      break;
    }
    case 3: {
      const std::string_view grant = input.Rest();
      if (grant.size() != kGrantLength || grant[0] == 0) break;
      const std::string record = Unseal(Cipher().Triple(), grant.substr(1)).value_or(std::string());
      if (record.size() == kGrantRecordLength) SessionCipher next(record.substr(4, 16));
      break;
    }
  }
  return 0;
}
