/*
 * Tests TcpPeerOwner, which takes a socket descriptor and gives the effective user ID of the
 * process at the other end of its TCP connection, or nullopt when there is none. Connection binds
 * a loopback listener to port 0, reads the port the kernel picked back through getsockname,
 * connects a client of the same or another address family and accepts, so both ends belong to this
 * process and must map to geteuid. The root-only test forks a child that becomes user 65534 before
 * connecting, and a pipe keeps that child's connection open until the parent has looked it up.
 */
#include "platform/tcp_peer_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/loopback_socket.h"

namespace orvane {
namespace {

// A socket address of `family` for a text address and a port.
sockaddr_storage Address(int family, const char* text, uint16_t port) {
  // Zeroed first, so the bytes of the storage that neither family sets, such as the IPv6 flow and
  // scope fields, are zero.
  sockaddr_storage storage{};
  if (family == AF_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    inet_pton(AF_INET, text, &v4.sin_addr);
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    inet_pton(AF_INET6, text, &v6.sin6_addr);
  }
  return storage;
}

// Both ends of a connection to a listener on `listenAddress`, made from a socket of
// `clientFamily` to `connectAddress`; invalid sockets when the machine has no such addresses.
std::pair<test::LoopbackSocket, test::LoopbackSocket> Connection(int listenFamily,
                                                                 const char* listenAddress,
                                                                 int clientFamily,
                                                                 const char* connectAddress) {
  test::LoopbackSocket listener(socket(listenFamily, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Port 0 makes the kernel choose a free port; getsockname then writes the real address back into
  // the same storage.
  sockaddr_storage address = Address(listenFamily, listenAddress, 0);
  socklen_t length = sizeof address;
  if (bind(listener.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener.fd(), 1) != 0 ||
      getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // An empty pair holds two invalid sockets, which the test takes to mean this loopback address
    // does not exist here.
    return {};
  }
  const uint16_t port =
      ntohs(listenFamily == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                    : reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  test::LoopbackSocket client(socket(clientFamily, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_storage target = Address(clientFamily, connectAddress, port);
  if (connect(client.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    return {};
  }
  // The connection already waits in the backlog of one, so accept4 returns at once; the client
  // comes first in the pair and the accepted end second.
  return {std::move(client), test::LoopbackSocket(accept4(listener.fd(), nullptr, nullptr, 0))};
}

TEST(TcpPeerOwner, FindsTheUserOfTheOtherEndInEitherTable) {
  struct Case {
    const char* name;
    int listenFamily;
    const char* listenAddress;
    int clientFamily;
    const char* connectAddress;
  } cases[] = {
      {"IPv4", AF_INET, "127.0.0.1", AF_INET, "127.0.0.1"},
      {"IPv4 reached from an IPv6 socket", AF_INET, "127.0.0.1", AF_INET6, "::ffff:127.0.0.1"},
      {"IPv6", AF_INET6, "::1", AF_INET6, "::1"},
  };
  for (const Case& c : cases) {
    const auto [client, served] =
        Connection(c.listenFamily, c.listenAddress, c.clientFamily, c.connectAddress);
    // Only an IPv6 listener may be missing; a failed IPv4 connection still fails the assertion
    // below.
    if (!served.valid() && c.listenFamily == AF_INET6) continue;  // no IPv6 loopback here
    ASSERT_TRUE(served.valid()) << c.name;
    EXPECT_EQ(TcpPeerOwner(served.fd()), geteuid()) << c.name;
    EXPECT_EQ(TcpPeerOwner(client.fd()), geteuid()) << c.name;
  }

  // Sockets without a TCP peer.
  test::LoopbackSocket udp(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // A UDP connect only records a default destination, so no listener on port 9 is needed, and the
  // socket still has no TCP peer.
  const sockaddr_storage somewhere = Address(AF_INET, "127.0.0.1", 9);
  ASSERT_EQ(connect(udp.fd(), reinterpret_cast<const sockaddr*>(&somewhere), sizeof somewhere), 0);
  EXPECT_EQ(TcpPeerOwner(udp.fd()), std::nullopt);
  test::LoopbackSocket unconnected(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(TcpPeerOwner(unconnected.fd()), std::nullopt);
}

TEST(TcpPeerOwner, NamesAnotherUsersConnection) {
  if (geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
  const uid_t nobody = 65534;
  test::LoopbackListener listener;
  int lookedAt[2];
  ASSERT_EQ(pipe(lookedAt), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child drops its copy of the write end so that its read can see end-of-file once the
    // parent closes the last copy.
    close(lookedAt[1]);
    // The group is changed first, because after the user ID leaves root the process may no longer
    // change its group; exit codes 1 and 2 tell the two failures apart.
    if (setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0) _exit(1);
    test::LoopbackSocket client = test::LoopbackSocket::Connect(listener.port());
    char done;
    // read returns 0 only when the parent closes its write end, which keeps the child and its
    // connection alive while the parent asks for the owner.
    _exit(client.valid() && read(lookedAt[0], &done, 1) == 0 ? 0 : 2);
  }
  close(lookedAt[0]);
  test::LoopbackSocket served = listener.Accept();
  ASSERT_TRUE(served.valid());
  EXPECT_EQ(TcpPeerOwner(served.fd()), nobody);
  close(lookedAt[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Exit status 0 means the child changed user, connected and waited for the parent's signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace orvane
