#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <stdexcept>

#include "base/codec.h"
#include "servicelink/service_session.h"
#include "support/raw_session_peer.h"
#include "support/test_peer.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using test::LoopbackSocket;
using test::TestPeer;

std::string Exchange(ServiceSession& session, const std::string& command, uint8_t& type) {
  std::string reply;
  EXPECT_TRUE(session.Execute(command, reply, type)) << command;
  return reply;
}

TEST(ServiceEndpoint, CarriesCommandsAndEveryKindOfReply) {
  TestPeer peer([](const ServiceRequest& request) -> ServiceReply {
    if (request.command == "big") return {9, std::string(300000, 'b'), {}};
    if (request.type == 200) return {200, "\x01\x02\x03\x04\x05\x06\x07\x08"s, {}};
    if (request.type == 1) return {4, "picture\0data"s, {}};
    if (request.command == "clear") return {0x90, "in the clear", {}};
    if (request.command == "new id") return {0, "", wire::SessionId{1, 2, 3, 4}};
    return {0, "PS " + request.command, {}};
  });
  ASSERT_TRUE(peer.started());
  ServiceSession session(peer.port());
  ASSERT_TRUE(session.Open());

  const struct {
    std::string command;
    uint8_t requestType;
    uint8_t replyType;
    std::string reply;
  } cases[] = {
      {"PS", 0, 0, "PS PS"},
      {"", 0, 0, "PS "},
      {"PX \0test_info"s, 0, 0, "PS PX \0test_info"s},
      {"", 1, 4, "picture\0data"s},
      {"", 200, 200, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
      {"clear", 0, 0x90, "in the clear"},
      {"big", 0, 9, std::string(300000, 'b')},
      {"new id", 0, 0, ""},
      {"after new id", 0, 0, "PS after new id"},
  };
  for (const auto& c : cases) {
    uint8_t type = c.requestType;
    EXPECT_EQ(Exchange(session, c.command, type), c.reply) << c.command;
    EXPECT_EQ(type, c.replyType) << c.command;
  }
  EXPECT_EQ(session.SessionId(), (wire::SessionId{1, 2, 3, 4}));

  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].command, cases[i].command);
    EXPECT_EQ(requests[i].type, cases[i].requestType);
  }
}

TEST(ServiceEndpoint, BadInputDropsOnlyThatConnection) {
  TestPeer peer;
  ASSERT_TRUE(peer.started());
  ServiceSession good(peer.port());
  ASSERT_TRUE(good.Open());

  const PanelAccount account;
  const wire::SessionCipher accountCipher(account.Key());
  const auto header = [](const wire::SessionId& id, const wire::SessionCipher& cipher,
                         uint32_t checksum, uint32_t length) {
    wire::FrameHeader h;
    h.sessionId = id;
    h.checksum = checksum;
    h.length = length;
    return "\x02"s + Seal(cipher.Triple(), wire::EncodeHeader(h));
  };
  // Raw clients feed the endpoint bytes a real session never sends. After each case the endpoint
  // has dropped that client and still serves the good session.
  const auto expectDropped = [&](LoopbackSocket& client, const char* name) {
    EXPECT_TRUE(client.Dropped()) << name;
    uint8_t type = 0;
    EXPECT_EQ(Exchange(good, "still here", type), "still here") << name;
  };

  const std::pair<const char*, std::function<void(LoopbackSocket&)>> handshakes[] = {
      {"garbage instead of Hello", [](LoopbackSocket& c) { c.SendAll("GET / HTTP/1.0\r\n\r\n"); }},
      {"wrong token",
       [&](LoopbackSocket& c) { test::AnswerChallenge(c, "BogusAccountId03", accountCipher); }},
      {"challenge sealed under another key",
       [&](LoopbackSocket& c) {
         test::AnswerChallenge(c, account.Token(), wire::SessionCipher("0123456789abcdef"));
       }},
      {"answer cut short, then gone",
       [&](LoopbackSocket& c) {
         c.SendAll(wire::kHello);
         c.Read(wire::kChallengeLength);
         c.SendAll(account.Token());
         c.EndWriting();
       }},
  };
  for (const auto& [name, script] : handshakes) {
    LoopbackSocket client = LoopbackSocket::Connect(peer.port());
    script(client);
    expectDropped(client, name);
  }

  // Frames sent on a granted session, given its identifier and cipher.
  using Frame = std::function<std::string(wire::SessionId, const wire::SessionCipher&)>;
  const std::pair<const char*, Frame> frames[] = {
      {"wrong frame marker",
       [&](wire::SessionId id, const wire::SessionCipher& cipher) {
         std::string frame = header(id, cipher, 0, 0);
         frame[0] = 0x03;
         return frame;
       }},
      {"wrong session id",
       [&](wire::SessionId id, const wire::SessionCipher& cipher) {
         id[0] ^= 1;
         return header(id, cipher, 0, 0);
       }},
      {"huge announced length",
       [&](wire::SessionId id, const wire::SessionCipher& cipher) {
         return header(id, cipher, 0, 0xFFFFFFF0);
       }},
      {"wrong checksum",
       [&](wire::SessionId id, const wire::SessionCipher& cipher) {
         const std::string payload = Seal(cipher.Triple(), "PS");
         return header(id, cipher, Crc32("PS") ^ 1, payload.size()) + payload;
       }},
      {"payload not sealed with the session key",
       [&](wire::SessionId id, const wire::SessionCipher& cipher) {
         const std::string payload = Seal(accountCipher.Triple(), "PS");
         return header(id, cipher, Crc32("PS"), payload.size()) + payload;
       }},
  };
  for (const auto& [name, frame] : frames) {
    LoopbackSocket client = LoopbackSocket::Connect(peer.port());
    const test::SessionGrant grant = test::ClientHandshake(client);
    ASSERT_TRUE(grant.cipher) << name;
    client.SendAll(frame(grant.id, *grant.cipher));
    expectDropped(client, name);
  }
  // A frame cut short: the endpoint waits for the rest and drops the connection when the client
  // goes away.
  {
    LoopbackSocket client = LoopbackSocket::Connect(peer.port());
    const test::SessionGrant grant = test::ClientHandshake(client);
    ASSERT_TRUE(grant.cipher);
    const std::string payload = Seal(grant.cipher->Triple(), "PS");
    client.SendAll(header(grant.id, *grant.cipher, Crc32("PS"), payload.size()) +
                   payload.substr(0, 5));
  }
  uint8_t type = 0;
  EXPECT_EQ(Exchange(good, "PS", type), "PS");
}

TEST(ServiceEndpoint, SilentClientIsDroppedAfterIdleTimeoutAndStopCutsSessions) {
  TestPeer peer;
  ASSERT_TRUE(peer.started());
  peer.endpoint().SetIdleTimeout(1);
  LoopbackSocket silent = LoopbackSocket::Connect(peer.port());
  EXPECT_TRUE(silent.Dropped());

  ServiceSession session(peer.port());
  ASSERT_TRUE(session.Open());
  peer.endpoint().Stop();
  std::string reply;
  uint8_t type = 0;
  EXPECT_FALSE(session.Execute("PS", reply, type));
  ServiceSession late(peer.port());
  EXPECT_FALSE(late.Open());
}

// The admission decides on the accepted socket before the handshake: a connection it refuses, or
// whose admission throws, is closed at once; one it admits is served.
TEST(ServiceEndpoint, AdmissionDecidesBeforeTheHandshake) {
  enum Verdict { kRefuse, kThrow, kAdmit };
  std::atomic<int> verdict{kRefuse};
  std::atomic<int> calls{0};
  std::atomic<uint16_t> admissionPort{0};
  ServiceEndpoint endpoint(TestPeer::Echo);
  endpoint.SetAdmission([&](uint64_t, int socket) {
    ++calls;
    sockaddr_in own{};
    socklen_t length = sizeof own;
    getsockname(socket, reinterpret_cast<sockaddr*>(&own), &length);
    admissionPort = ntohs(own.sin_port);
    if (verdict == kThrow) throw std::runtime_error("no verdict");
    return verdict == kAdmit;
  });
  ASSERT_TRUE(endpoint.Start(0));

  for (const Verdict refusal : {kRefuse, kThrow}) {
    verdict = refusal;
    ServiceSession refused(endpoint.Port());
    EXPECT_FALSE(refused.Open()) << refusal;
  }
  verdict = kAdmit;
  ServiceSession admitted(endpoint.Port());
  ASSERT_TRUE(admitted.Open());
  uint8_t type = 0;
  EXPECT_EQ(Exchange(admitted, "PS", type), "PS");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(admissionPort, endpoint.Port());
}

TEST(ServiceEndpoint, StartFailsOnAPortInUse) {
  TestPeer first;
  ASSERT_TRUE(first.started());
  ServiceEndpoint second([](const ServiceRequest&) { return ServiceReply{}; });
  EXPECT_FALSE(second.Start(first.port()));
  EXPECT_NE(second.LastError(), "");
}

}  // namespace
}  // namespace orvane
