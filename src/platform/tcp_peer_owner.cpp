#include "platform/tcp_peer_owner.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace orvane {
namespace {

// An address and port, IPv4 addresses in their IPv4-mapped IPv6 form so both tables compare alike.
struct Endpoint {
  std::array<uint8_t, 16> address{};
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

std::optional<Endpoint> FromSocketAddress(const sockaddr_storage& storage) {
  Endpoint end;
  if (storage.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(storage);
    end.address[10] = end.address[11] = 0xFF;
    std::memcpy(end.address.data() + 12, &v4.sin_addr, 4);
    end.port = ntohs(v4.sin_port);
    return end;
  }
  if (storage.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(storage);
    std::memcpy(end.address.data(), &v6.sin6_addr, 16);
    end.port = ntohs(v6.sin6_port);
    return end;
  }
  return std::nullopt;
}

template <typename Number>
bool ParseHex(std::string_view text, Number& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// "0100007F:1A2E" in /proc/net/tcp, 32 hex digits and the port in tcp6. The kernel prints the
// address as 32-bit words in this machine's byte order, so each word's bytes in memory are the
// address bytes in network order; the port is printed as a number.
std::optional<Endpoint> FromTableText(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view address = text.substr(0, colon);
  Endpoint end;
  if (!ParseHex(text.substr(colon + 1), end.port)) return std::nullopt;
  if (address.size() != 8 && address.size() != 32) return std::nullopt;
  const size_t words = address.size() / 8;
  uint8_t* out = end.address.data() + 16 - 4 * words;
  if (words == 1) end.address[10] = end.address[11] = 0xFF;
  for (size_t i = 0; i < words; ++i) {
    uint32_t word = 0;
    if (!ParseHex(address.substr(8 * i, 8), word)) return std::nullopt;
    std::memcpy(out + 4 * i, &word, 4);
  }
  return end;
}

// Entries in TIME_WAIT belong to no one any more (the kernel lists them with user 0).
constexpr std::string_view kTimeWait = "06";

std::optional<uid_t> FindOwner(const char* table, const Endpoint& local, const Endpoint& remote) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the column titles
  while (std::getline(in, line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream fields(line);
    std::string slot, localText, remoteText, state, queues, timer, retransmits;
    uid_t uid = 0;
    if (!(fields >> slot >> localText >> remoteText >> state >> queues >> timer >> retransmits >>
          uid) ||
        state == kTimeWait) {
      continue;
    }
    if (FromTableText(localText) == local && FromTableText(remoteText) == remote) return uid;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uid_t> TcpPeerOwner(int socket) {
  int protocol = 0;
  socklen_t protocolLength = sizeof protocol;
  if (getsockopt(socket, SOL_SOCKET, SO_PROTOCOL, &protocol, &protocolLength) != 0 ||
      protocol != IPPROTO_TCP) {
    return std::nullopt;
  }
  sockaddr_storage own{}, peer{};
  socklen_t ownLength = sizeof own, peerLength = sizeof peer;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0 ||
      getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
    return std::nullopt;
  }
  const auto ownEnd = FromSocketAddress(own);
  const auto peerEnd = FromSocketAddress(peer);
  if (!ownEnd || !peerEnd) return std::nullopt;
  // The peer's socket is listed with the peer's end as its local one.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    if (const auto owner = FindOwner(table, *peerEnd, *ownEnd)) return owner;
  }
  return std::nullopt;
}

}  // namespace orvane
