#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "servicelink/panel_account.h"
#include "servicelink/session_wire.h"

namespace orvane::test {

// A hand-scripted service on a free loopback port: accepts one connection and runs the script on
// it, so a test can send exactly the bytes it wants, well-formed or not.
class RawPeer {
 public:
  using Script = std::function<void(int fd)>;

  explicit RawPeer(Script script) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, script = std::move(script)] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      timeval timeout{10, 0};  // a script never waits forever on a client that went wrong
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      script(fd);
      ::close(fd);
    });
  }
  ~RawPeer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  uint16_t port() const { return port_; }

  static std::string Read(int fd, size_t n) {
    std::string out;
    char buffer[4096];
    while (out.size() < n) {
      const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
      if (got <= 0) break;
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }
  static void Write(int fd, std::string_view data) {
    ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
  }

  // Runs the service's side of the handshake and grants `record` (sealed under the account key)
  // after the marker byte `first`.
  static void Handshake(int fd, const std::string& record, char first = 1) {
    Read(fd, wire::kHello.size());
    Write(fd, std::string(wire::kChallengeLength, 'c'));
    Read(fd, wire::kAnswerLength);
    const wire::SessionCipher account(PanelAccount().Key());
    Write(fd, std::string(1, first) + Seal(account.Triple(), record));
  }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace orvane::test
