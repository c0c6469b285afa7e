#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/codec.h"
#include "servicelink/service_session.h"
#include "support/raw_session_peer.h"
#include "support/test_peer.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using test::TestPeer;

// A raw client socket connected to the endpoint, to feed it bytes a real session never sends.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    timeval timeout{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~RawClient() { ::close(fd_); }
  void Write(std::string_view data) { ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL); }
  std::string Read(size_t n) { return test::RawPeer::Read(fd_, n); }
  void EndWriting() { ::shutdown(fd_, SHUT_WR); }
  // True when the endpoint closed the connection (and sent nothing more) before the read timeout.
  bool Dropped() {
    char byte;
    const ssize_t got = ::recv(fd_, &byte, 1, 0);
    // Closing with unread input resets the connection instead of ending it.
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }

 private:
  int fd_ = -1;
};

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
  // Answers the challenge; `token` and `answerKey` let a case get either wrong.
  const auto answer = [&](RawClient& client, const std::string& token,
                          const wire::SessionCipher& cipher) {
    client.Write(wire::kHello);
    const std::string challenge = client.Read(16);
    client.Write(token + Seal(cipher.Triple(), challenge));
  };
  const auto granted = [&](RawClient& client) {
    answer(client, account.Token(), accountCipher);
    const std::string grant = client.Read(wire::kGrantLength);
    const std::string record = Unseal(accountCipher.Triple(), grant.substr(1)).value_or("");
    return std::make_pair(std::string(record.substr(0, 4)),
                          std::make_unique<wire::SessionCipher>(record.substr(4, 16)));
  };
  const auto header = [](const std::string& id, const wire::SessionCipher& cipher,
                         uint32_t checksum, uint32_t length) {
    wire::FrameHeader h;
    std::copy(id.begin(), id.end(), h.sessionId.begin());
    h.checksum = checksum;
    h.length = length;
    return "\x02"s + Seal(cipher.Triple(), wire::EncodeHeader(h));
  };

  const std::vector<std::pair<const char*, std::function<void(RawClient&)>>> cases = {
      {"garbage instead of Hello", [](RawClient& c) { c.Write("GET / HTTP/1.0\r\n\r\n"); }},
      {"wrong token", [&](RawClient& c) { answer(c, "BogusAccountId03", accountCipher); }},
      {"challenge sealed under another key",
       [&](RawClient& c) { answer(c, account.Token(), wire::SessionCipher("0123456789abcdef")); }},
      {"answer cut short, then gone",
       [&](RawClient& c) {
         c.Write(wire::kHello);
         c.Read(16);
         c.Write(account.Token());
         c.EndWriting();
       }},
      {"wrong frame marker",
       [&](RawClient& c) {
         auto [id, cipher] = granted(c);
         std::string frame = header(id, *cipher, 0, 0);
         frame[0] = 0x03;
         c.Write(frame);
       }},
      {"wrong session id",
       [&](RawClient& c) {
         auto [id, cipher] = granted(c);
         id[0] ^= 1;
         c.Write(header(id, *cipher, 0, 0));
       }},
      {"huge announced length",
       [&](RawClient& c) {
         auto [id, cipher] = granted(c);
         c.Write(header(id, *cipher, 0, 0xFFFFFFF0));
       }},
      {"wrong checksum",
       [&](RawClient& c) {
         auto [id, cipher] = granted(c);
         const std::string payload = Seal(cipher->Triple(), "PS");
         c.Write(header(id, *cipher, Crc32("PS") ^ 1, payload.size()) + payload);
       }},
      {"payload not sealed with the session key",
       [&](RawClient& c) {
         auto [id, cipher] = granted(c);
         const std::string payload = Seal(accountCipher.Triple(), "PS");
         c.Write(header(id, *cipher, Crc32("PS"), payload.size()) + payload);
       }},
  };
  for (const auto& [name, script] : cases) {
    RawClient client(peer.port());
    script(client);
    EXPECT_TRUE(client.Dropped()) << name;
    uint8_t type = 0;
    EXPECT_EQ(Exchange(good, "still here", type), "still here") << name;
  }
  // A frame cut short: the endpoint waits for the rest and drops the connection when the client
  // goes away.
  {
    RawClient client(peer.port());
    auto [id, cipher] = granted(client);
    const std::string payload = Seal(cipher->Triple(), "PS");
    client.Write(header(id, *cipher, Crc32("PS"), payload.size()) + payload.substr(0, 5));
  }
  uint8_t type = 0;
  EXPECT_EQ(Exchange(good, "PS", type), "PS");
}

TEST(ServiceEndpoint, SilentClientIsDroppedAfterIdleTimeoutAndStopCutsSessions) {
  TestPeer peer;
  ASSERT_TRUE(peer.started());
  peer.endpoint().SetIdleTimeout(1);
  RawClient silent(peer.port());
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

TEST(ServiceEndpoint, StartFailsOnAPortInUse) {
  TestPeer first;
  ASSERT_TRUE(first.started());
  ServiceEndpoint second([](const ServiceRequest&) { return ServiceReply{}; });
  EXPECT_FALSE(second.Start(first.port()));
  EXPECT_NE(second.LastError(), "");
}

}  // namespace
}  // namespace orvane
