/*
 * Runs a command server on the loopback interface. Start binds the listener and starts an accept
 * thread, which gives each accepted socket its own thread running Serve. Serve asks the admission
 * callback, runs the challenge handshake that yields a session cipher and identifier, and then
 * calls ServeCommand until a frame fails. The accept thread and connection threads share
 * connections_ and listener_ under mutex_, and each connection thread closes its own descriptor.
 * Stop shuts the sockets down and joins every thread.
 */
#include "servicelink/service_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/codec.h"
#include "servicelink/panel_account.h"

namespace orvane {

using namespace wire;

namespace {

// Payloads are read in pieces of this size, so a large announced length costs memory only as the
// bytes really arrive.
constexpr size_t kReadPiece = 64 * 1024;

std::string RandomBytes(size_t n) {
  std::string out(n, '\0');
  // If RAND_bytes fails, the bytes come from RandomSeed() instead: the seed is repeated and each
  // byte has its position added, so byte 3 is seed[3] + 3.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    SealSeed seed = RandomSeed();
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(seed[i % seed.size()] + i);
  }
  return out;
}

// Appends exactly n bytes from the socket to out; false when the peer closes, fails or times out.
bool ReadExactly(int fd, size_t n, std::string& out) {
  char buffer[kReadPiece];
  while (n > 0) {
    // A zero return (peer closed) ends the read with false. So does any error other than EINTR,
    // including the SO_RCVTIMEO timeout. Bytes already appended stay in out.
    const ssize_t got = ::recv(fd, buffer, std::min(n, sizeof buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out.append(buffer, static_cast<size_t>(got));
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process. A partial send is resumed from the unsent rest.
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace

ServiceEndpoint::ServiceEndpoint(Handler handler, CloseHandler onClose)
    : handler_(std::move(handler)), onClose_(std::move(onClose)) {}

ServiceEndpoint::~ServiceEndpoint() {
  Stop();
}

bool ServiceEndpoint::Start(uint16_t port) {
  lastError_.clear();
  if (acceptThread_.joinable()) {
    lastError_ = "the endpoint already runs";
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    lastError_ = std::strerror(errno);
    return false;
  }
  const int on = 1;
  // SO_REUSEADDR lets a restart bind the port while connections from an earlier run linger in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // getsockname reads back the bound address, so Start(0) reports the port the kernel chose
  // through Port().
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    lastError_ = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  port_ = ntohs(address.sin_port);
  {
    std::lock_guard lock(mutex_);
    listener_ = fd;
    stopping_ = false;
  }
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void ServiceEndpoint::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shutting a socket down wakes the thread blocked on it; each descriptor is closed by its
    // own thread.
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    for (Connection& connection : connections_) {
      if (connection.fd >= 0) ::shutdown(connection.fd, SHUT_RDWR);
    }
  }
  // The accept thread is joined first, so no connection can be added once the list is taken below.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::list<Connection> finished;
  {
    std::lock_guard lock(mutex_);
    // The threads are joined outside the lock, because Serve takes mutex_ before it ends and would
    // wait forever on a joiner holding it.
    finished.swap(connections_);
  }
  for (Connection& connection : finished) {
    if (connection.thread.joinable()) connection.thread.join();
  }
}

void ServiceEndpoint::ReapFinished() {
  std::list<Connection> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      auto next = std::next(it);
      // splice moves the node without copying it, so the Connection& held by the finished thread's
      // lambda stays valid until the join.
      if (it->done) finished.splice(finished.end(), connections_, it);
      it = next;
    }
  }
  for (Connection& connection : finished) connection.thread.join();
}

void ServiceEndpoint::AcceptLoop() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Linux hands a new connection's pending network error to accept(); those end only that
      // connection, so the loop goes on.
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO || errno == ENETDOWN ||
          errno == ENOPROTOOPT || errno == EHOSTDOWN || errno == ENONET || errno == EHOSTUNREACH ||
          errno == EOPNOTSUPP || errno == ENETUNREACH) {
        continue;
      }
      const bool outOfResources =
          errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
      {
        std::lock_guard lock(mutex_);
        // An error caused by Stop's shutdown, or any other unexpected error, ends the loop.
        // Running out of descriptors or memory is retried after a pause unless the endpoint is
        // stopping.
        if (stopping_ || !outOfResources) break;
      }
      // Give finished connections time to free their descriptors.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    // Reaping before each admission keeps connections_.size() a count of live connections for the
    // kMaxConnections limit.
    ReapFinished();
    timeval timeout{};
    // idleTimeout_ is read per connection, so a new value applies only to connections accepted
    // later.
    timeout.tv_sec = idleTimeout_.load();
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::lock_guard lock(mutex_);
    if (stopping_ || connections_.size() >= kMaxConnections) {
      ::close(fd);
      if (stopping_) break;
      continue;
    }
    Connection& connection = connections_.emplace_back();
    connection.id = nextId_++;
    connection.fd = fd;
    // std::list keeps the element's address fixed as others are added or removed, so the thread
    // may hold a reference to it. The lock is held until the thread object is stored, and Serve
    // reads the fields only under that lock.
    connection.thread = std::thread([this, &connection] { Serve(connection); });
  }
  std::lock_guard lock(mutex_);
  ::close(listener_);
  listener_ = -1;
}

void ServiceEndpoint::Serve(Connection& connection) {
  int fd;
  uint64_t id;
  {
    std::lock_guard lock(mutex_);
    fd = connection.fd;
    id = connection.id;
  }
  {
    // The session's keys are released before the socket closes: once the peer sees the close,
    // nothing of the session is left.
    std::unique_ptr<SessionCipher> cipher;
    SessionId sessionId{};
    // cipher is dereferenced only after Handshake returned true, which is when it has been set.
    if (Admitted(id, fd) && Handshake(fd, cipher, sessionId)) {
      while (ServeCommand(fd, id, *cipher, sessionId)) {
      }
    }
  }
  // onClose_ runs for every connection, refused or not, and without the lock held.
  if (onClose_) onClose_(id);
  std::lock_guard lock(mutex_);
  ::close(connection.fd);
  connection.fd = -1;
  connection.done = true;
}

bool ServiceEndpoint::Admitted(uint64_t connection, int fd) const {
  if (!admission_) return true;
  try {
    return admission_(connection, fd);
  } catch (...) {
    return false;
  }
}

bool ServiceEndpoint::Handshake(int fd, std::unique_ptr<SessionCipher>& cipher, SessionId& id) {
  std::string hello;
  if (!ReadExactly(fd, kHello.size(), hello) || hello != kHello) return false;
  const std::string challenge = RandomBytes(kChallengeLength);
  if (!WriteAll(fd, challenge)) return false;

  std::string answer;
  if (!ReadExactly(fd, kAnswerLength, answer)) return false;
  const PanelAccount account;
  const std::string token = account.Token();
  // CRYPTO_memcmp compares in constant time. The token must be the answer's prefix, and the rest
  // is the sealed challenge.
  if (CRYPTO_memcmp(answer.data(), token.data(), token.size()) != 0) return false;
  const SessionCipher accountCipher(account.Key());
  const auto opened = Unseal(accountCipher.Triple(), std::string_view(answer).substr(token.size()));
  if (!opened || *opened != challenge) return false;

  const std::string record = RandomBytes(kGrantRecordLength);
  // Bytes 0–3 of the record become the session identifier and bytes 4–19 the session key.
  std::copy(record.begin(), record.begin() + 4, id.begin());
  cipher = std::make_unique<SessionCipher>(record.substr(4, 16));
  return WriteAll(fd, "\x01" + Seal(accountCipher.Triple(), record));
}

bool ServiceEndpoint::ServeCommand(int fd, uint64_t connection, const SessionCipher& cipher,
                                   SessionId& id) {
  std::string head;
  if (!ReadExactly(fd, kFrameHeadLength, head) || static_cast<uint8_t>(head[0]) != kCommandMarker) {
    return false;
  }
  // A header that fails to open is decoded from an empty string instead.
  const auto header = DecodeHeader(
      Unseal(cipher.Triple(), std::string_view(head).substr(1)).value_or(std::string()));
  // The identifier is compared with the current one, which an earlier reply may have replaced. The
  // length is capped before the payload is read.
  if (!header || header->sessionId != id || header->length > kMaxPayload) return false;

  std::string payload;
  if (!ReadExactly(fd, header->length, payload)) return false;
  ServiceRequest request;
  request.connection = connection;
  request.type = header->type;
  // An empty payload leaves the command empty, and its CRC is still checked below.
  if (!payload.empty()) {
    auto opened = Unseal(cipher.Triple(), payload);
    if (!opened) return false;
    request.command = std::move(*opened);
  }
  if (Crc32(request.command) != header->checksum) return false;

  ServiceReply reply;
  try {
    reply = handler_(request);
  } catch (...) {
    return false;
  }
  // The limit applies to the sealed size, so a payload just under kMaxPayload can still be refused
  // once sealing overhead is added.
  if (SealedLength(reply.payload.size()) > kMaxPayload) return false;
  // A new identifier is applied before the frame is built, so this reply's header already carries
  // it.
  if (reply.newSessionId) id = *reply.newSessionId;
  return WriteAll(fd, BuildFrame(kReplyMarker, id, reply.type, reply.payload, cipher,
                                 ReplySealing(reply.type)));
}

}  // namespace orvane
