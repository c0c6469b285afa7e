#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "servicelink/service_port.h"
#include "servicelink/tcp_client.h"
#include "support/raw_session_peer.h"

namespace orvane {
namespace {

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

  RawPeer peer([](int fd) { RawPeer::Write(fd, RawPeer::Read(fd, 4)); });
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
  uint16_t freePort;
  {
    RawPeer probe([](int) {});
    freePort = probe.port();
  }
  TcpClient client;
  client.SetRemoteAddress("127.0.0.1:" + std::to_string(freePort));
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(client.LastError(), ECONNREFUSED);
  EXPECT_FALSE(client.IsConnected());

  RawPeer peer([](int) {});
  client.SetRemoteAddress("127.0.0.1:" + std::to_string(peer.port()));
  EXPECT_TRUE(client.Connect());
}

TEST(TcpClient, LongMessageArrivesInPiecesAndPeerCloseIsAnEmptyReceive) {
  const std::string message(20000, 'm');
  RawPeer peer([&](int fd) { RawPeer::Write(fd, message); });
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
  std::promise<void> release;
  auto released = release.get_future();
  RawPeer peer([&](int) { released.wait(); });  // never answers until told
  TcpClient client;
  client.SetRemoteAddress("127.0.0.1:" + std::to_string(peer.port()));
  ASSERT_TRUE(client.Connect());
  auto receiving = std::async(std::launch::async, [&] {
    std::string data;
    const bool ok = client.ReceiveText(data);
    return ok && !data.empty();
  });
  // Close until the blocked receive has returned; each Close after the first does nothing.
  while (receiving.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    client.Close();
  }
  EXPECT_FALSE(receiving.get());
  EXPECT_FALSE(client.IsConnected());
  std::string data;
  EXPECT_FALSE(client.ReceiveText(data));
  release.set_value();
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
