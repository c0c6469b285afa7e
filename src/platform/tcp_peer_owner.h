#pragma once

#include <sys/types.h>

#include <optional>

namespace orvane {

// The user who owns the other end of a TCP connection between two sockets of this computer, read
// from the kernel's socket tables /proc/net/tcp and /proc/net/tcp6: the entry whose local address
// and port are the connection's remote ones and whose remote address and port are this socket's
// own (an IPv4 peer with an IPv6 socket is listed in tcp6 under its IPv4-mapped address). Nothing
// when no entry matches: the peer has closed or lives in another network namespace, or `socket` is
// not a connected TCP socket.
std::optional<uid_t> TcpPeerOwner(int socket);

}  // namespace orvane
