/*
 * Carries out the panel's side of the session on the TCP client. Open sends the hello, answers the
 * fixed-length challenge with the account token plus the challenge sealed under the account key,
 * and unseals the grant into a session id and a 16-byte key that replaces cipher_. Execute frames
 * a command under that key and ReceiveReply reassembles and checks the reply. cipher_ and
 * sessionId_ are the state the two steps share, and every reply header overwrites sessionId_.
 */
#include "servicelink/service_session.h"

#include <algorithm>

#include "base/codec.h"

namespace orvane {

using namespace wire;

ServiceSession::ServiceSession(uint16_t port)
    : port_(port), cipher_(std::make_unique<SessionCipher>(account_.Key())) {}

bool ServiceSession::Open() {
  client_.SetRemoteAddress("127.0.0.1:" + std::to_string(port_));
  if (!client_.Connect()) return false;
  if (!client_.SendText(kHello)) return false;

  std::string challenge;
  if (!client_.ReceiveText(challenge) || challenge.size() != kChallengeLength) return false;

  // A stale session key never enters a handshake.
  cipher_ = std::make_unique<SessionCipher>(account_.Key());
  if (!client_.SendText(account_.Token() + Seal(cipher_->Triple(), challenge))) return false;

  std::string grant;
  // A first grant byte of zero fails the handshake; the bytes after it are the sealed record.
  if (!client_.ReceiveText(grant) || grant.size() != kGrantLength || grant[0] == 0) return false;
  const std::string record =
      Unseal(cipher_->Triple(), std::string_view(grant).substr(1)).value_or(std::string());
  if (record.size() != kGrantRecordLength) return false;
  // Bytes 0-3 are the session id and 4-19 the new key.
  std::copy(record.begin(), record.begin() + 4, sessionId_.begin());
  cipher_ = std::make_unique<SessionCipher>(record.substr(4, 16));
  return true;
}

bool ServiceSession::Execute(const std::string& command, std::string& reply, uint8_t& type) {
  reply.clear();
  if (!client_.SendText(BuildFrame(kCommandMarker, sessionId_, type, command, *cipher_,
                                   PayloadSealing::kTriple))) {
    return false;
  }
  return ReceiveReply(reply, type);
}

bool ServiceSession::ReceiveReply(std::string& reply, uint8_t& type) {
  std::string frame;
  // A reply must hold at least the marker and the sealed header and start with the reply marker.
  if (!client_.ReceiveText(frame) || frame.size() < kFrameHeadLength ||
      static_cast<uint8_t>(frame[0]) != kReplyMarker) {
    return false;
  }
  const auto header = DecodeHeader(
      Unseal(cipher_->Triple(), std::string_view(frame).substr(1, kFrameHeadLength - 1))
          .value_or(std::string()));
  if (!header) return false;
  sessionId_ = header->sessionId;
  type = header->type;
  // The size limit is checked before any further bytes are received.
  if (header->length > kMaxPayload) return false;

  std::string payload = frame.substr(kFrameHeadLength);
  // A zero length means the frame must end right after the header.
  if (header->length == 0) return payload.empty();
  std::string part;
  // The payload may span several receives: with length 100 and 60 bytes in the first frame, a part
  // of 40 completes it, while a part of 50 makes 110 and fails.
  while (payload.size() < header->length) {
    if (!client_.ReceiveText(part) || part.empty()) return false;
    payload += part;
    if (payload.size() > header->length) return false;
  }
  // An unreadable payload fails the exchange, even when its header announces the checksum of an
  // empty text.
  auto opened = TryOpenPayload(payload, *cipher_, ReplySealing(header->type));
  // The CRC-32 is taken over the opened plain payload, not the sealed bytes.
  if (!opened || Crc32(*opened) != header->checksum) return false;
  reply = std::move(*opened);
  return true;
}

}  // namespace orvane
