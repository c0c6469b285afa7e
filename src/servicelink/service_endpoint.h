#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "servicelink/session_wire.h"

namespace orvane {

// The local service's side of the enciphered command session, for orvane_server and test peers.
//
// Start() listens on 127.0.0.1 (port 0 picks a free port, see Port()). Each accepted connection
// runs on its own thread:
//   0. asks the admission, when one is set, whether to serve it at all (see SetAdmission);
//   1. expects the 4-byte Hello, sends a fresh 16-byte random challenge;
//   2. expects the 48-byte answer: the account token, then the challenge sealed with triple DES
//      under the account key; anything else drops the connection;
//   3. sends the 33-byte grant: a non-zero byte, then the sealed record of a fresh random session
//      identifier (4 bytes), session key (16 bytes) and 3 random bytes;
//   4. then, for every command frame (header opened, session identifier, length and CRC checked,
//      payload opened), calls the handler and writes exactly one reply frame: single DES for
//      types 1 and 4, in the clear for 0x80 and above except 200, triple DES for the others.
// Each handshake message and each reply frame goes out in one write. Bad input of any kind (wrong
// token or answer, garbage, a frame cut short, a payload announced larger than 16 MiB, a client
// that vanishes or stays silent past the idle timeout) drops only that connection.
//
// The handler is called on the connection threads, so concurrently for several connections; it
// must be thread-safe. A handler that throws, or a reply payload larger than 16 MiB, drops the
// connection. At most kMaxConnections connections are served at a time; more are closed at once.
//
// Use:
//   ServiceEndpoint endpoint([&](const ServiceRequest& request) -> ServiceReply {
//     if (request.command == "PS") return {0, StatusReply(currentStatus), {}};
//     ...
//   });
//   if (!endpoint.Start(ServicePort())) report(endpoint.LastError());
//   ...
//   endpoint.Stop();
// Command texts, reply types and the status reply builder are in command_catalogue.h.

struct ServiceRequest {
  uint64_t connection = 0;  // identifies the connection, unique for the endpoint's life
  std::string command;      // the opened command text (may hold zero bytes; may be empty)
  uint8_t type = 0;         // the request type byte
};

struct ServiceReply {
  uint8_t type = 0;
  std::string payload;
  // A new session identifier for this reply's header; the client must use it from then on.
  std::optional<wire::SessionId> newSessionId;
};

class ServiceEndpoint {
 public:
  using Handler = std::function<ServiceReply(const ServiceRequest&)>;
  // Told on the connection's thread when a connection has ended (after the handshake or not).
  using CloseHandler = std::function<void(uint64_t connection)>;
  // Decides on the connection's thread, before the handshake, whether an accepted connection is
  // served; one it refuses (or that throws) is closed at once. It may look at the socket (its
  // addresses, its peer) but not read, write or close it.
  using Admission = std::function<bool(uint64_t connection, int socket)>;

  static constexpr int kMaxConnections = 32;

  explicit ServiceEndpoint(Handler handler, CloseHandler onClose = {});
  ~ServiceEndpoint();
  ServiceEndpoint(const ServiceEndpoint&) = delete;
  ServiceEndpoint& operator=(const ServiceEndpoint&) = delete;

  // Set before Start(); without one every connection is served.
  void SetAdmission(Admission admission) { admission_ = std::move(admission); }

  // Listens on 127.0.0.1:port. False with an error text in LastError() when the port cannot be
  // bound or the endpoint already runs.
  bool Start(uint16_t port);
  // Stops listening, cuts every connection and waits for their threads. Idempotent.
  void Stop();
  uint16_t Port() const { return port_; }
  const std::string& LastError() const { return lastError_; }

  // Seconds a connection may stay silent in the middle of a message or between commands before it
  // is dropped. Applies to connections accepted afterwards.
  void SetIdleTimeout(int seconds) { idleTimeout_ = seconds; }

 private:
  struct Connection {
    uint64_t id = 0;
    int fd = -1;  // closed and set to -1 under mutex_ by the connection's own thread
    bool done = false;
    std::thread thread;
  };

  void AcceptLoop();
  void Serve(Connection& connection);
  bool Admitted(uint64_t connection, int fd) const;
  bool Handshake(int fd, std::unique_ptr<wire::SessionCipher>& cipher, wire::SessionId& id);
  bool ServeCommand(int fd, uint64_t connection, const wire::SessionCipher& cipher,
                    wire::SessionId& id);
  void ReapFinished();

  Handler handler_;
  CloseHandler onClose_;
  Admission admission_;
  std::string lastError_;
  uint16_t port_ = 0;
  std::atomic<int> idleTimeout_{300};
  int listener_ = -1;
  std::thread acceptThread_;
  std::mutex mutex_;  // guards connections_ and the listener's descriptor
  std::list<Connection> connections_;
  uint64_t nextId_ = 1;
  bool stopping_ = false;
};

}  // namespace orvane
