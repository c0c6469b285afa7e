#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "support/wait_for.h"

namespace orvane::test {

// The socket helpers wait for the other side at most kDeadline unless told otherwise, so that a
// test whose peer went wrong fails instead of hanging.

// For a serving thread: wait until the listener is shut down.
inline constexpr std::chrono::milliseconds kUntilShutdown{-1};

namespace detail {

using Clock = std::chrono::steady_clock;

// The moment a deadline ends; the latest moment there is for kUntilShutdown.
inline Clock::time_point Until(std::chrono::milliseconds deadline) {
  return deadline.count() < 0 ? Clock::time_point::max() : Clock::now() + deadline;
}

// True once fd is ready for `events` (or is closed or shut down) before `until`.
inline bool WaitReady(int fd, short events, Clock::time_point until) {
  for (;;) {
    int timeout = -1;
    if (until != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// True once fd has something to read (or is closed or shut down) before `until`.
inline bool WaitReadable(int fd, Clock::time_point until) {
  return WaitReady(fd, POLLIN, until);
}

inline sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace detail

// One end of a TCP connection on the loopback, closed with the object. Every wait has a deadline.
class LoopbackSocket {
 public:
  LoopbackSocket() = default;
  explicit LoopbackSocket(int fd) : fd_(fd) {}
  LoopbackSocket(LoopbackSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  LoopbackSocket& operator=(LoopbackSocket&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~LoopbackSocket() { Close(); }

  // A client connected to 127.0.0.1:port; not valid() when nobody accepts there.
  static LoopbackSocket Connect(uint16_t port) {
    LoopbackSocket client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = detail::Loopback(port);
    if (client.valid() &&
        ::connect(client.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        !(errno == EINTR && FinishInterruptedConnect(client.fd_))) {
      client.Close();
    }
    return client;
  }

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // False when the connection is gone before all of it was sent.
  bool SendAll(std::string_view data) {
    while (!data.empty()) {
      const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  // Exactly n bytes, or fewer when the other side closes or the deadline passes first.
  std::string Read(size_t n, std::chrono::milliseconds deadline = kDeadline) {
    const auto until = detail::Until(deadline);
    std::string out;
    char buffer[4096];
    while (out.size() < n && detail::WaitReadable(fd_, until)) {
      const ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, n - out.size()), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }

  // True when the other side closes the connection, sending nothing more, before the deadline.
  bool Dropped(std::chrono::milliseconds deadline = kDeadline) {
    if (!detail::WaitReadable(fd_, detail::Until(deadline))) return false;
    char byte;
    const ssize_t got = ::recv(fd_, &byte, 1, 0);
    // Closing with unread input resets the connection instead of ending it.
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }

  // Ends this side's sending; the other side reads the end of the stream.
  void EndWriting() { ::shutdown(fd_, SHUT_WR); }

  // Makes the close reset the connection instead of ending it in order, as a client that
  // vanishes does.
  void ResetOnClose() {
    const linger abort{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }

  void Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  // A connect interrupted by a signal (a profiler's or the fuzzer's timer) goes on by itself; its
  // outcome is known once the socket is writable.
  static bool FinishInterruptedConnect(int fd) {
    if (!detail::WaitReady(fd, POLLOUT, detail::Until(kDeadline))) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }

  int fd_ = -1;
};

// A listening socket on a free loopback port.
class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 8)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = detail::Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, backlog) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~LoopbackListener() { ::close(fd_); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // 0 when no port could be had.
  uint16_t port() const { return port_; }

  // The next connection; not valid() when none came before the deadline or the listener was shut
  // down.
  LoopbackSocket Accept(std::chrono::milliseconds deadline = kDeadline) {
    if (!detail::WaitReadable(fd_, detail::Until(deadline))) return LoopbackSocket();
    return LoopbackSocket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  }

  // Refuses further connections and wakes an Accept that another thread waits in.
  void Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A loopback port nobody listens on: taken once, then released.
inline uint16_t FreePort() {
  return LoopbackListener().port();
}

inline bool CanConnect(uint16_t port) {
  return LoopbackSocket::Connect(port).valid();
}

}  // namespace orvane::test
