// The panel's side of the command session against a hostile service on loopback: the service runs
// the handshake, answers the panel's first command with the input and closes. The first byte
// chooses what the rest is:
//   0  the reply as it goes out
//   1  a plain 13-byte header and a payload, sealed under the session key (the header with the
//      triple cipher, the payload as the header's type says) with length and checksum as given
//   2  the same with length and checksum made right, so the payload reaches the panel
//   3  the grant of the handshake

#include <mutex>

#include "base/codec.h"
#include "fuzz/fuzz_input.h"
#include "servicelink/service_session.h"
#include "support/raw_session_peer.h"

namespace orvane {
namespace {

using namespace wire;

// The session the service grants: identifier, key, three bytes not read.
const std::string kGrantRecord =
    std::string("\x11\x22\x33\x44", 4) + std::string(fuzz::kSessionKey) + "xyz";

// The service's thread seals with fixed seeds: it lives until the process ends, after the
// cryptographic library has cleaned up, which would leave its random generator unreleased.
constexpr SealSeed kSeed{3, 1, 4, 1, 5, 9, 2, 6};

std::mutex g_mutex;
std::string g_input;

std::string SealedReply(std::string_view rest, bool makeRight) {
  if (rest.size() < kHeaderLength) return std::string(rest);
  const SessionCipher session(std::string_view(kGrantRecord).substr(4, 16));
  auto header = *DecodeHeader(rest.substr(0, kHeaderLength));
  const std::string_view plain = rest.substr(kHeaderLength);
  const PayloadSealing sealing = ReplySealing(header.type);
  std::string payload(plain);
  if (!plain.empty() && sealing != PayloadSealing::kClear) {
    payload = Seal(sealing == PayloadSealing::kSingle ? session.Single() : session.Triple(), plain,
                   kSeed);
  }
  if (makeRight) {
    header.length = static_cast<uint32_t>(payload.size());
    header.checksum = plain.empty() ? 0 : Crc32(plain);
  }
  return static_cast<char>(kReplyMarker) + Seal(session.Triple(), EncodeHeader(header), kSeed) +
         payload;
}

void Serve(test::LoopbackSocket& connection) {
  std::string input;
  {
    std::lock_guard lock(g_mutex);
    input = g_input;
  }
  fuzz::InputReader reader(input);
  const uint8_t mode = reader.Byte() % 4;
  const std::string_view rest = reader.Rest();
  connection.Read(kHello.size());
  connection.SendAll(std::string(kChallengeLength, 'c'));
  connection.Read(kAnswerLength);
  const SessionCipher account(PanelAccount().Key());
  if (mode == 3) {
    connection.SendAll(rest);
    return;
  }
  connection.SendAll('\1' + Seal(account.Triple(), kGrantRecord, kSeed));
  // The panel's command "PS": the frame head and one sealed block pair.
  connection.Read(kFrameHeadLength + SealedLength(2));
  connection.SendAll(mode == 0 ? std::string(rest) : SealedReply(rest, mode == 2));
}

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static test::RawPeer service(Serve, test::RawPeer::Serves::kEveryConnection);
  {
    std::lock_guard lock(g_mutex);
    g_input.assign(fuzz::AsText(data, size));
  }
  ServiceSession session(service.port());
  if (session.Open()) {
    std::string reply;
    uint8_t type = 0;
    session.Execute("PS", reply, type);
  }
  return 0;
}
