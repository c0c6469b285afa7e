// The service's side of the command session against a hostile client on loopback. The first byte
// chooses what the client sends after the panel's handshake (or instead of it), then it ends its
// sending; the service must answer or drop the connection, and close it soon:
//   0  the rest as it is
//   1  the rest as it is, instead of the handshake
//   2  command frames, each a request type byte and a length-prefixed command, sealed right
//   3  frames of a plain 13-byte header and a length-prefixed payload, sealed under the session key
//      with the header as given

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "base/codec.h"
#include "base/sealed_form.h"
#include "fuzz/fuzz_input.h"
#include "servicelink/service_endpoint.h"
#include "support/raw_session_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  using namespace orvane::wire;
  // The cryptographic library first: its clean-up at exit then runs after the endpoint has
  // stopped its connection threads, which release their random generators as they end.
  static const bool cryptoReady = (RandomSeed(), true);
  fuzz::Require(cryptoReady);
  // Answers each command with itself, under the type asked for.
  static ServiceEndpoint endpoint([](const ServiceRequest& request) {
    return ServiceReply{request.type, request.command, {}};
  });
  static const bool started = endpoint.Start(0);
  fuzz::Require(started);

  fuzz::InputReader input(fuzz::AsText(data, size));
  const uint8_t mode = input.Byte() % 4;
  test::LoopbackSocket connection = test::LoopbackSocket::Connect(endpoint.Port());
  if (!connection.valid()) {
    const std::string why = std::string("connecting to the endpoint: ") + std::strerror(errno);
    fuzz::Require(false, why.c_str());
  }
  test::SessionGrant grant;
  if (mode != 1) {
    grant = test::ClientHandshake(connection);
    fuzz::Require(grant.cipher != nullptr, "the handshake granting a session");
  }
  std::string sent;
  if (mode <= 1) {
    sent = input.Rest();
  } else {
    while (!input.Empty()) {
      if (mode == 2) {
        const uint8_t type = input.Byte();
        sent += BuildFrame(kCommandMarker, grant.id, type, input.Piece(), *grant.cipher,
                           PayloadSealing::kTriple);
        continue;
      }
      const std::string_view header = input.Piece().substr(0, kHeaderLength);
      const std::string_view payload = input.Piece();
      sent += static_cast<char>(kCommandMarker) + Seal(grant.cipher->Triple(), header) +
              (payload.empty() ? std::string() : Seal(grant.cipher->Triple(), payload));
    }
  }
  connection.SendAll(sent);
  connection.EndWriting();
  // Everything the service answers, up to its close.
  const auto start = std::chrono::steady_clock::now();
  constexpr std::chrono::seconds kDeadline{10};
  connection.Read(SIZE_MAX, kDeadline);
  fuzz::Require(std::chrono::steady_clock::now() - start < kDeadline,
                "the service closing the connection within the deadline");
  return 0;
}
