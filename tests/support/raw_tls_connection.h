#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "support/loopback_socket.h"
#include "support/wait_for.h"

namespace orvane::test {

// An HTTP answer as read off a connection.
struct RawHttpAnswer {
  int status = 0;  // 0: no whole answer arrived
  std::string head;
  std::string body;
};

// A TLS client connection to 127.0.0.1 that sends whatever bytes a test gives it, also what no
// HTTP library would send: endless lines, floods of header fields, headers a byte at a time. It may
// come from any address of 127/8 (Linux routes all of them over the loopback), so that a test can
// play an attacker and an honest client from two addresses. The server's certificate is not
// checked: these tests are about what a server does with the bytes it is sent. The socket does not
// block; every wait has a deadline.
class RawTlsConnection {
 public:
  enum class State { kHandshaking, kReady, kEnded };

  RawTlsConnection() = default;
  RawTlsConnection(RawTlsConnection&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)),
        ssl_(std::exchange(other.ssl_, nullptr)),
        state_(other.state_),
        wants_(other.wants_),
        buffered_(std::move(other.buffered_)) {}
  RawTlsConnection& operator=(RawTlsConnection&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
      ssl_ = std::exchange(other.ssl_, nullptr);
      state_ = other.state_;
      wants_ = other.wants_;
      buffered_ = std::move(other.buffered_);
    }
    return *this;
  }
  ~RawTlsConnection() { Close(); }

  // Starts connecting from `from` to 127.0.0.1:port; Handshake goes on from there.
  static RawTlsConnection Start(uint16_t port, const std::string& from = "127.0.0.1") {
    RawTlsConnection c;
    c.fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    sockaddr_in remote = detail::Loopback(port);
    if (c.fd_ < 0 || inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
        ::bind(c.fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (::connect(c.fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 &&
         errno != EINPROGRESS) ||
        (c.ssl_ = SSL_new(Context())) == nullptr || SSL_set_fd(c.ssl_, c.fd_) != 1) {
      c.Close();
      return c;
    }
    SSL_set_mode(c.ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_connect_state(c.ssl_);
    c.state_ = State::kHandshaking;
    c.wants_ = POLLOUT;
    return c;
  }

  // Start and the whole handshake; not ready() when the server refused or the deadline passed.
  static RawTlsConnection Open(uint16_t port, const std::string& from = "127.0.0.1",
                               std::chrono::milliseconds deadline = kDeadline) {
    RawTlsConnection c = Start(port, from);
    const auto until = detail::Until(deadline);
    while (c.Handshake() == State::kHandshaking && detail::WaitReady(c.fd_, c.wants_, until)) {
    }
    if (!c.ready()) c.Close();
    return c;
  }

  // One request on a connection of its own from `from`; status 0 when no answer came before the
  // deadline.
  static RawHttpAnswer Exchange(uint16_t port, std::string_view request,
                                const std::string& from = "127.0.0.1",
                                std::chrono::milliseconds deadline = kDeadline) {
    const auto until = detail::Clock::now() + deadline;
    auto left = [&] {
      return std::max(std::chrono::ceil<std::chrono::milliseconds>(until - detail::Clock::now()),
                      std::chrono::milliseconds(0));
    };
    RawTlsConnection c = Open(port, from, deadline);
    if (!c.Send(request, left())) return {};
    return c.ReadAnswer(left());
  }

  // Goes on with the handshake as far as it can without waiting.
  State Handshake() {
    if (state_ != State::kHandshaking) return state_;
    const int done = SSL_do_handshake(ssl_);
    if (done == 1) {
      state_ = State::kReady;
    } else if (!Retry(SSL_get_error(ssl_, done))) {
      state_ = State::kEnded;
    }
    return state_;
  }

  bool ready() const { return state_ == State::kReady; }
  int fd() const { return fd_; }
  // What to poll the socket for while handshaking; POLLIN once ready (the server ending it).
  short wants() const { return state_ == State::kHandshaking ? wants_ : POLLIN; }

  // Sends all of data, reading what arrives meanwhile; false when the connection ended or the
  // server took nothing more before the deadline (the connection then stays as it is).
  bool Send(std::string_view data, std::chrono::milliseconds deadline = kDeadline) {
    const auto until = detail::Until(deadline);
    while (!data.empty() && ready()) {
      const int sent =
          SSL_write(ssl_, data.data(), static_cast<int>(std::min<size_t>(data.size(), 64 * 1024)));
      if (sent > 0) {
        data.remove_prefix(static_cast<size_t>(sent));
      } else if (!Retry(SSL_get_error(ssl_, sent))) {
        state_ = State::kEnded;
      } else if (!detail::WaitReady(fd_, static_cast<short>(wants_ | POLLIN), until)) {
        return false;
      } else {
        // An answer that comes while the server takes no more is read before the server ends
        // the connection, which might take it away.
        ReadAvailable();
      }
    }
    return data.empty() && ready();
  }

  // Sends `piece` over and over until `limit` bytes have gone, the server ends the connection or
  // it takes nothing more before the deadline; the bytes that went. What the server answers
  // meanwhile is kept for ReadAnswer.
  size_t Flood(std::string_view piece, size_t limit,
               std::chrono::milliseconds deadline = kDeadline) {
    size_t sent = 0;
    while (sent < limit && ReadAvailable()) {
      const std::string_view next = piece.substr(0, limit - sent);
      if (!Send(next, deadline)) break;
      sent += next.size();
    }
    return sent;
  }

  // Reads what has arrived without waiting; false once the server ended the connection.
  bool ReadAvailable() {
    char buffer[16 * 1024];
    while (state_ == State::kReady) {
      const int got = SSL_read(ssl_, buffer, sizeof buffer);
      if (got > 0) {
        buffered_.append(buffer, static_cast<size_t>(got));
        continue;
      }
      const int error = SSL_get_error(ssl_, got);
      if (error == SSL_ERROR_WANT_READ) return true;
      if (!Retry(error)) state_ = State::kEnded;
    }
    return false;
  }

  // One answer: its head, then as many body bytes as Content-Length says (or what comes until the
  // connection ends when it says nothing). Status 0 when no whole answer came before the deadline.
  RawHttpAnswer ReadAnswer(std::chrono::milliseconds deadline = kDeadline) {
    const auto until = detail::Until(deadline);
    RawHttpAnswer answer;
    while (buffered_.find("\r\n\r\n") == std::string::npos && WaitAndRead(until)) {
    }
    const size_t end = buffered_.find("\r\n\r\n");
    if (end == std::string::npos) return answer;
    std::string head = buffered_.substr(0, end + 2);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    const size_t field = lower.find("\r\ncontent-length:");
    // An interim answer (100 Continue) is a head alone.
    const bool interim = lower.size() > 9 && lower[9] == '1';
    const bool sized = interim || field != std::string::npos;
    const size_t length = field != std::string::npos ? std::stoul(head.substr(field + 17)) : 0;
    while ((sized ? buffered_.size() < end + 4 + length : ready()) && WaitAndRead(until)) {
    }
    if (sized && buffered_.size() < end + 4 + length) return answer;
    answer.body = buffered_.substr(end + 4, sized ? length : std::string::npos);
    buffered_.erase(0, std::min(buffered_.size(), end + 4 + length));
    if (!sized) buffered_.clear();
    if (head.rfind("HTTP/1.", 0) == 0 && head.size() > 12) answer.status = std::atoi(&head[9]);
    answer.head = std::move(head);
    return answer;
  }

  // True once the server ends the connection (with or without closing TLS first) before the
  // deadline; what it sends until then is kept for ReadAnswer.
  bool Ended(std::chrono::milliseconds deadline = kDeadline) {
    const auto until = detail::Until(deadline);
    while (ready() && WaitAndRead(until)) {
    }
    return state_ == State::kEnded;
  }

  void Close() {
    if (ssl_ != nullptr) SSL_free(std::exchange(ssl_, nullptr));
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    state_ = State::kEnded;
  }

 private:
  // One client context for the whole test program. A write to a connection that the server has
  // reset must fail with EPIPE rather than end the test program with SIGPIPE.
  static SSL_CTX* Context() {
    static const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context = [] {
      ::signal(SIGPIPE, SIG_IGN);
      SSL_CTX* made = SSL_CTX_new(TLS_client_method());
      SSL_CTX_set_verify(made, SSL_VERIFY_NONE, nullptr);
      return std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>(made, &SSL_CTX_free);
    }();
    return context.get();
  }

  // True when the operation may go on once the socket is ready for wants_.
  bool Retry(int error) {
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_READ) wants_ = POLLIN;
    if (error == SSL_ERROR_WANT_WRITE) wants_ = POLLOUT;
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
  }

  // Waits for input until `until` and reads it; false when the connection ended or time is up.
  bool WaitAndRead(detail::Clock::time_point until) {
    return ready() && detail::WaitReadable(fd_, until) && ReadAvailable();
  }

  int fd_ = -1;
  SSL* ssl_ = nullptr;
  State state_ = State::kEnded;
  short wants_ = 0;
  std::string buffered_;
};

}  // namespace orvane::test
