#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "servicelink/service_port.h"
#include "servicelink/tcp_client.h"
#include "support/blocked_thread.h"
#include "support/raw_session_peer.h"

namespace orvane {
namespace {

using test::LoopbackSocket;
using test::RawPeer;

TEST(TcpClient, SetRemoteAddressSplitsHostAndPort) {
  struct Case {
    const char* text;
    uint16_t port;
    const char* address;
  };
  const Case cases[] = {
      {"127.0.0.1:6110", 6110, "127.0.0.1"}, {" 10.1.2.3 : 80 ", 80, "10.1.2.3"},
      {"127.0.0.1", 0, "127.0.0.1"},  // no colon: all host
      {"127.0.0.1:http", 0, "127.0.0.1"},    {"127.0.0.1:70000", 0, "127.0.0.1"},
      {"localhost:1", 1, "127.0.0.1"},       {"no-such-host.invalid:5", 5, "0.0.0.0"},
  };
  for (const Case& c : cases) {
    TcpClient client;
    client.SetRemoteAddress(c.text);
    EXPECT_EQ(client.RemotePort(), c.port) << c.text;
    in_addr address{client.RemoteAddress()};
    EXPECT_STREQ(inet_ntoa(address), c.address) << c.text;
  }
}

TEST(TcpClient, ConnectRefusesMissingPortAndSecondConnect) {
  TcpClient client;
  client.SetRemoteAddress("127.0.0.1");
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(client.LastError(), kErrorInvalidArgument);
  EXPECT_FALSE(client.IsConnected());

  RawPeer peer([](LoopbackSocket& connection) { connection.SendAll(connection.Read(4)); });
  client.SetRemoteAddress("127.0.0.1:" + std::to_string(peer.port()));
  ASSERT_TRUE(client.Connect());
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(client.LastError(), kErrorAlreadyConnected);
  // The first connection is untouched.
  ASSERT_TRUE(client.SendText("ping"));
  std::string reply;
  ASSERT_TRUE(client.ReceiveText(reply));
  EXPECT_EQ(reply, "ping");
  EXPECT_EQ(client.Disconnect(), 0);
  EXPECT_EQ(client.Disconnect(), 0);
  client.Close();
}

TEST(TcpClient, RefusedConnectLeavesClientReusable) {
  const uint16_t freePort = test::FreePort();
  TcpClient client;
  client.SetRemoteAddress("127.0.0.1:" + std::to_string(freePort));
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(client.LastError(), ECONNREFUSED);
  EXPECT_FALSE(client.IsConnected());

  RawPeer peer([](LoopbackSocket&) {});
  client.SetRemoteAddress("127.0.0.1:" + std::to_string(peer.port()));
  EXPECT_TRUE(client.Connect());
}

TEST(TcpClient, LongMessageArrivesInPiecesAndPeerCloseIsAnEmptyReceive) {
  const std::string message(20000, 'm');
  RawPeer peer([&](LoopbackSocket& connection) { connection.SendAll(message); });
  TcpClient client;
  client.SetRemoteAddress("127.0.0.1:" + std::to_string(peer.port()));
  ASSERT_TRUE(client.Connect());
  std::string received, part;
  int receives = 0;
  while (client.ReceiveText(part) && !part.empty()) {
    EXPECT_LE(part.size(), TcpClient::kReceiveBufferSize);
    received += part;
    ++receives;
  }
  EXPECT_EQ(client.LastError(), 0);
  EXPECT_EQ(received, message);
  EXPECT_GE(receives, 3);
}

TEST(TcpClient, CloseFromAnotherThreadCutsABlockedReceive) {
  std::promise<void> seen, release;
  auto announced = seen.get_future();
  auto released = release.get_future();
  // Hears the client announce its receive, then never answers until told (at the latest well after
  // the test stopped waiting).
  RawPeer peer([&](LoopbackSocket& connection) {
    if (connection.Read(7) == "waiting") seen.set_value();
    released.wait_for(3 * test::kDeadline);
  });
  TcpClient client;
  client.SetRemoteAddress("127.0.0.1:" + std::to_string(peer.port()));
  ASSERT_TRUE(client.Connect());
  std::atomic<pid_t> receiver{0};
  auto receiving = std::async(std::launch::async, [&] {
    receiver = test::CurrentThreadId();
    std::string data;
    const bool ok = client.SendText("waiting") && client.ReceiveText(data);
    return ok && !data.empty();
  });
  // Close only once the receive really waits: a Close before it would fail it without a wake-up.
  ASSERT_EQ(announced.wait_for(test::kDeadline), std::future_status::ready);
  ASSERT_TRUE(test::WaitUntilBlocked(receiver));
  client.Close();
  const bool ended = receiving.wait_for(test::kDeadline) == std::future_status::ready;
  release.set_value();  // the peer lets go, which would end a receive that Close left blocked
  EXPECT_TRUE(ended) << "Close did not wake the blocked receive";
  EXPECT_FALSE(receiving.get());
  EXPECT_FALSE(client.IsConnected());
  std::string data;
  EXPECT_FALSE(client.ReceiveText(data));
}

TEST(ServicePort, EnvironmentOverridesOnlyWithAPortNumber) {
  const std::pair<const char*, uint16_t> cases[] = {
      {nullptr, 6110}, {"7000", 7000}, {"65535", 65535}, {"0", 6110},
      {"65536", 6110}, {"70x", 6110},  {"", 6110},       {"-1", 6110},
  };
  for (const auto& [value, port] : cases) {
    if (value == nullptr) {
      unsetenv("ORVANE_SERVICE_PORT");
    } else {
      setenv("ORVANE_SERVICE_PORT", value, 1);
    }
    EXPECT_EQ(ServicePort(), port) << (value ? value : "unset");
  }
  unsetenv("ORVANE_SERVICE_PORT");
}

}  // namespace
}  // namespace orvane
