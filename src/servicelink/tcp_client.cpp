/*
 * Implements a blocking IPv4 TCP client whose single descriptor is shared between the owning
 * thread's calls and a Close from any thread. Connect, SendText and ReceiveText take the
 * descriptor with Acquire, which counts a user under the mutex, and hand it back with Release.
 * Close and Disconnect only mark it as closing. DetachLocked hands the descriptor out once no user
 * is left, so whichever of them or the last Release comes last closes it outside the lock.
 * SetRemoteAddress must run before Connect, and each failure leaves its code in lastError_.
 */
#include "servicelink/tcp_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>

namespace orvane {

namespace {

// Disconnect drains what the peer still sends for at most this long.
constexpr int kDrainLimitMs = 2000;

// Narrows the view from both ends; an all-space text becomes empty. The cast to unsigned char
// keeps isspace defined for bytes above 127.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// Dotted text is taken as it is; any other name uses the first IPv4 result of getaddrinfo. The
// result is in network byte order, and 0 means an empty or unresolvable host.
uint32_t ResolveHost(const std::string& host) {
  in_addr address{};
  if (inet_aton(host.c_str(), &address) != 0) return address.s_addr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return 0;
  uint32_t result = 0;
  if (found != nullptr && found->ai_addr != nullptr) {
    result = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  }
  freeaddrinfo(found);
  return result;
}

// NI_NAMEREQD makes getnameinfo fail instead of returning digits. A found name is lowercased; an
// address without a name falls back to dotted text. Loopback skips the lookup altogether.
std::string HostName(uint32_t address) {
  if (address == htonl(INADDR_LOOPBACK)) return "localhost";
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = address;
  char name[NI_MAXHOST];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, name, sizeof name, nullptr,
                  0, NI_NAMEREQD) == 0) {
    std::string text = name;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  }
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
  return dotted;
}

// Whole seconds only; tv_usec stays 0.
bool SetTimeout(int fd, int option, int seconds) {
  timeval value{};
  value.tv_sec = seconds;
  return setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0;
}

bool SetLinger(int fd, int seconds) {
  linger value{};
  value.l_onoff = 1;
  value.l_linger = seconds;
  return setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
}

}  // namespace

TcpClient::TcpClient() = default;

TcpClient::~TcpClient() {
  Close();
}

// For example, " cam.local : 8080 " gives port 8080 and host "cam.local". "host:70000", "host:80x"
// or text without a colon leave the port 0, which Connect refuses.
void TcpClient::SetRemoteAddress(std::string_view text) {
  remotePort_ = 0;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view portText = Trim(text.substr(colon + 1));
    unsigned port = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The parse must consume the whole trimmed text, so trailing characters reject the port.
    if (ec == std::errc() && end == portText.data() + portText.size() && port <= 65535) {
      remotePort_ = static_cast<uint16_t>(port);
    }
    text = text.substr(0, colon);
  }
  remoteAddress_ = ResolveHost(std::string(Trim(text)));
}

void TcpClient::Fail(int error) {
  lastError_ = error;
}

int TcpClient::Acquire() {
  std::lock_guard lock(mutex_);
  // Once closing is set, no new call may start on a descriptor that is about to be freed.
  if (socket_ < 0 || closing_) return -1;
  ++users_;
  return socket_;
}

void TcpClient::Release() {
  int fd;
  {
    std::lock_guard lock(mutex_);
    --users_;
    fd = DetachLocked();
  }
  if (fd >= 0) ::close(fd);
}

// Clearing socket_ ensures the descriptor is handed out for closing exactly once.
int TcpClient::DetachLocked() {
  if (!closing_ || users_ > 0 || socket_ < 0) return -1;
  const int fd = socket_;
  socket_ = -1;
  closing_ = false;
  return fd;
}

bool TcpClient::Connect() {
  lastError_ = 0;
  if (connected_.load()) {
    Fail(kErrorAlreadyConnected);
    return false;
  }
  if (remotePort_ == 0) {
    Fail(kErrorInvalidArgument);
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  // Besides clearing the name, an unknown address also switches resolveNames off until the caller
  // sets it again.
  if (!resolveNames || remoteAddress_ == 0 || remoteAddress_ == INADDR_NONE) {
    remoteHostName_.clear();
    resolveNames = false;
  } else {
    remoteHostName_ = HostName(remoteAddress_);
  }
  // size is reset before the second getsockopt because the first may rewrite it. The linger time
  // is sendTimeout, so a normal close waits up to that long for unsent data.
  socklen_t size = sizeof(int);
  if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBufferSize_, &size) != 0 ||
      (size = sizeof(int), getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize_, &size)) !=
          0 ||
      !SetLinger(fd, sendTimeout) || !SetTimeout(fd, SO_RCVTIMEO, receiveTimeout) ||
      !SetTimeout(fd, SO_SNDTIMEO, sendTimeout)) {
    Fail(errno);
    ::close(fd);
    return false;
  }
  {
    // The descriptor is published before the blocking connect, so a Close from another thread can
    // shut it down mid-connect.
    std::lock_guard lock(mutex_);
    socket_ = fd;
    closing_ = false;
    connected_.store(true);
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(remotePort_);
  peer.sin_addr.s_addr = remoteAddress_;
  // Acquire fails when a Close slipped in after publishing; that case is reported as ECONNABORTED.
  const int used = Acquire();
  int result = -1;
  if (used >= 0) {
    result = ::connect(used, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    if (result != 0) Fail(errno);
    Release();
  } else {
    Fail(ECONNABORTED);
  }
  // Close frees the descriptor and leaves connected_ false, so Connect can be tried again.
  if (result != 0) {
    Close();
    return false;
  }
  return true;
}

bool TcpClient::SendText(std::string_view data) {
  lastError_ = 0;
  const int fd = Acquire();
  if (fd < 0) {
    Fail(ENOTCONN);
    return false;
  }
  bool ok = true;
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an EPIPE error instead of a signal. Bytes sent before a failure stay sent.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      ok = false;
      break;
    }
    sent += static_cast<size_t>(n);
  }
  Release();
  return ok;
}

bool TcpClient::ReceiveText(std::string& data) {
  lastError_ = 0;
  data.clear();
  const int fd = Acquire();
  if (fd < 0) {
    Fail(ENOTCONN);
    return false;
  }
  char buffer[kReceiveBufferSize];
  ssize_t n;
  do {
    // A single receive of up to kReceiveBufferSize bytes. A receive timeout set in Connect shows
    // up as a failed recv.
    n = ::recv(fd, buffer, sizeof buffer, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail(errno);
  Release();
  if (n < 0) return false;
  data.assign(buffer, static_cast<size_t>(n));
  return true;
}

int TcpClient::Disconnect() {
  if (!connected_.load()) return 0;
  const int fd = Acquire();
  if (fd < 0) return 0;
  int result = 0;
  if (receiveTimeout != 0) {
    // The write side is half-closed so the peer sees end of stream; ENOTCONN here counts as no
    // error.
    if (::shutdown(fd, SHUT_WR) != 0) {
      result = errno == ENOTCONN ? 0 : errno;
    } else {
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainLimitMs);
      char buffer[1024];
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd entry{fd, POLLIN, 0};
        // Draining stops when the 2000 ms budget is spent, or when poll times out or fails.
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Draining also stops at end of stream or at any recv error except EINTR.
        if (n <= 0 && !(n < 0 && errno == EINTR)) break;
      }
    }
  }
  int detached;
  {
    std::lock_guard lock(mutex_);
    // The user taken by Acquire above is dropped in the same locked step that sets closing, so no
    // other call can acquire in between.
    --users_;
    connected_.store(false);
    closing_ = true;
    detached = DetachLocked();
  }
  // A close error is reported only in the draining mode, and only when nothing failed before.
  if (detached >= 0 && ::close(detached) != 0 && receiveTimeout != 0 && result == 0) {
    result = errno;
  }
  return result;
}

void TcpClient::Close() {
  int detached;
  {
    std::lock_guard lock(mutex_);
    // Does nothing when already closed, so it is harmless to repeat or to call from the
    // destructor.
    if (!connected_.load() || socket_ < 0) return;
    // A zero linger time makes the close reset the connection; the shutdown wakes a call that
    // another thread is blocked in.
    SetLinger(socket_, 0);
    // With a call in progress the descriptor stays open, and that call's Release closes it.
    if (users_ > 0) ::shutdown(socket_, SHUT_RDWR);
    connected_.store(false);
    closing_ = true;
    detached = DetachLocked();
  }
  if (detached >= 0) ::close(detached);
}

}  // namespace orvane
