#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// One request as the HTTPS server hands it to its handler: complete, and within the limits.
struct HttpsRequest {
  std::string method;
  std::string target;         // as sent, query included
  std::string path;           // the target up to '?', percent-decoded
  std::string remoteAddress;  // the peer's IP address; an IPv4-mapped IPv6 one as IPv4
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;

  // The value of the first header of that name, in any case; empty when there is none.
  std::string_view Header(std::string_view name) const;
};

struct HttpsResponse {
  int status = 200;
  std::string contentType = "text/plain";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // besides type, length, connection

  void SetContent(std::string content, std::string type) {
    body = std::move(content);
    contentType = std::move(type);
  }
  void AddHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
};

// What one client may ask of the server. Everything a connection holds is bounded by these, and
// whatever breaks them is answered (or cut) before the handler sees anything.
struct HttpsLimits {
  // Connections at once. At the total cap a newcomer takes the place of the oldest connection of
  // the address that holds most, when that address holds two more than the newcomer's would; else
  // it is closed at once. Beyond the cap per address, connections are closed at once, before the
  // TLS handshake. IPv6 addresses count by their /64 prefix.
  size_t maxConnections = 64;
  size_t maxPerAddress = 16;
  // The request line and header fields together (431, or 414 while the request line is unfinished),
  // and the number of fields (431).
  size_t maxHeaderBytes = 8192;
  size_t maxHeaderCount = 64;
  // Larger declared lengths are refused with 413 before any of the body is read. Chunked bodies
  // are refused with 411.
  size_t maxBodyBytes = 1024;
  // Others get 405 with Allow.
  std::vector<std::string> methods{"GET"};
  // Absolute deadlines, whatever the client's pace: from the connection's start (TLS handshake
  // included) or a later request's first byte to the end of its header, and to the end of its
  // body; from the end of an answer to the next request's first byte; for writing one answer.
  std::chrono::milliseconds headerDeadline{10000};
  std::chrono::milliseconds requestDeadline{20000};
  std::chrono::milliseconds idleKeepAlive{5000};
  std::chrono::milliseconds writeDeadline{10000};
  // Requests on one connection; the last answer closes it.
  int maxRequestsPerConnection = 100;
  // Handlers run on this many threads of their own, so a slow one never holds up the network.
  int handlerThreads = 4;
};

struct HttpsServerOptions {
  std::string listen = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string certFile;
  std::string keyFile;
  HttpsLimits limits;
};

// What the server's owner does with requests.
struct HttpsHandlers {
  // Answers a request (any thread of the handler pool).
  std::function<void(const HttpsRequest&, HttpsResponse&)> handle;
  // Fills the body of an answer the server makes itself, its status set. Unset: the status number
  // as text/plain.
  std::function<void(HttpsResponse&)> errorPage;
  // Told of every answer before it is sent, the server's own refusals included (their request may
  // lack a method or path). Optional.
  std::function<void(const HttpsRequest&, const HttpsResponse&)> answered;
  // Told when a handler failed with an exception; the request is answered with 500. Optional.
  std::function<void()> failed;
};

// An HTTPS server (TLS 1.2 or later) on one address and port that bounds what every client may
// cost it: memory, time and connections (see HttpsLimits). Network input and output run on one
// thread, handlers on a small pool of their own. Start, Stop and the queries may be called from
// any thread but a handler's; a Stop that comes while Start has not returned yet does nothing.
class HttpsServer {
 public:
  HttpsServer();
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Listens and serves; false with a reason when the certificate pair cannot be used or the
  // address not listened on. The listening socket may not be shared with another listener.
  bool Start(const HttpsServerOptions& options, HttpsHandlers handlers, std::string& error);
  // Closes the listener and every connection, lets running handlers finish and joins every thread.
  // Does nothing when not serving.
  void Stop();
  // Returns once Stop has been called (from another thread) and has finished.
  void WaitUntilStopped();

  bool listening() const;
  // The port listened on (the one chosen when asked for any); 0 when not listening.
  uint16_t port() const;

 private:
  class Impl;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::unique_ptr<Impl> impl_;
  uint16_t port_ = 0;
  bool starting_ = false;
  bool running_ = false;
};

}  // namespace orvane
