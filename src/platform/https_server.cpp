#include "platform/https_server.h"

// The thread sanitizer does not model the atomic fences that asio puts around handlers (and the
// compiler warns of each); under it they are left out, the scheduler's locks order memory anyway.
#if defined(__SANITIZE_THREAD__)
#define BOOST_ASIO_DISABLE_FENCED_BLOCK
#endif

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <list>
#include <map>
#include <optional>
#include <thread>

#include "platform/listen_socket.h"
#include "platform/no_case.h"
#include "platform/tls_server_context.h"

namespace orvane {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

// After its last answer a connection reads and drops what the client still sends, for this long
// and up to this much, so that the client reads the answer instead of a reset.
constexpr std::chrono::milliseconds kLingerTime{2000};
constexpr size_t kLingerBytes = 1 << 20;
// Room for one TLS record beyond the header, which a single read may bring.
constexpr size_t kReadRoom = 16 * 1024;

// Why a request was refused before it was complete, where the parser's error does not tell.
enum class Refusal { kNone, kTooManyFields, kChunked, kMethod };

// Parses one request straight into an HttpsRequest. Fields are counted as they come, so a flood of
// small ones stops at the limit instead of being stored; the method and a chunked body are refused
// once the header is complete, before any of the body is read.
class RequestParser : public http::basic_parser<true> {
 public:
  RequestParser(HttpsRequest& request, const HttpsLimits& limits)
      : request_(request), limits_(limits) {
    header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
    body_limit(limits.maxBodyBytes);
  }

  Refusal refusal() const { return refusal_; }
  int version() const { return version_; }
  bool sawRequestLine() const { return version_ != 0; }

 private:
  void on_request_impl(http::verb, std::string_view method, std::string_view target, int version,
                       ErrorCode&) override {
    request_.method = method;
    request_.target = target;
    version_ = version;
  }
  void on_response_impl(int, std::string_view, int, ErrorCode&) override {}
  void on_field_impl(http::field, std::string_view name, std::string_view value,
                     ErrorCode& ec) override {
    if (request_.headers.size() >= limits_.maxHeaderCount) {
      Refuse(Refusal::kTooManyFields, ec);
      return;
    }
    request_.headers.emplace_back(name, value);
  }
  void on_header_impl(ErrorCode& ec) override {
    if (std::find(limits_.methods.begin(), limits_.methods.end(), request_.method) ==
        limits_.methods.end()) {
      Refuse(Refusal::kMethod, ec);
    } else if (chunked()) {
      Refuse(Refusal::kChunked, ec);
    }
  }
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, ErrorCode&) override {
    // The parser has checked a declared length against the limit already.
    if (length) request_.body.reserve(static_cast<size_t>(*length));
  }
  size_t on_body_impl(std::string_view body, ErrorCode&) override {
    request_.body.append(body);
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t, std::string_view, ErrorCode&) override {}
  size_t on_chunk_body_impl(std::uint64_t, std::string_view body, ErrorCode&) override {
    request_.body.append(body);
    return body.size();
  }
  void on_finish_impl(ErrorCode&) override {}

  void Refuse(Refusal refusal, ErrorCode& ec) {
    refusal_ = refusal;
    ec = http::error::bad_value;
  }

  HttpsRequest& request_;
  const HttpsLimits& limits_;
  Refusal refusal_ = Refusal::kNone;
  int version_ = 0;
};

// The status of the answer to a request the parser stopped at; 0 when the connection just ends
// (the client left, or a deadline passed).
int RefusalStatus(const ErrorCode& ec, const RequestParser& parser) {
  switch (parser.refusal()) {
    case Refusal::kTooManyFields:
      return 431;
    case Refusal::kChunked:
      return 411;
    case Refusal::kMethod:
      return 405;
    case Refusal::kNone:
      break;
  }
  if (ec == http::error::header_limit) return parser.sawRequestLine() ? 431 : 414;
  if (ec == http::error::buffer_overflow) return 431;
  if (ec == http::error::body_limit) return 413;
  if (ec == http::error::end_of_stream || ec == http::error::partial_message) return 0;
  return ec.category() == http::make_error_code(http::error::bad_method).category() ? 400 : 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a target: up to the query, with %XX sequences decoded ('+' stays, malformed
// sequences stay as they are).
std::string DecodedPath(std::string_view target) {
  target = target.substr(0, target.find('?'));
  std::string path;
  path.reserve(target.size());
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '%' && i + 2 < target.size() && HexDigit(target[i + 1]) >= 0 &&
        HexDigit(target[i + 2]) >= 0) {
      path += static_cast<char>(HexDigit(target[i + 1]) * 16 + HexDigit(target[i + 2]));
      i += 2;
    } else {
      path += target[i];
    }
  }
  return path;
}

// What limits connections from one place: the address, or for IPv6 its /64 prefix (one machine
// commonly has a whole /64).
std::string AddressKey(const asio::ip::address& address) {
  if (address.is_v4()) return address.to_string();
  asio::ip::address_v6::bytes_type bytes = address.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return asio::ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace

std::string_view HttpsRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualNoCase(key, name)) return value;
  }
  return {};
}

class HttpsServer::Impl {
 public:
  Impl(const HttpsLimits& limits, HttpsHandlers handlers)
      : limits_(limits),
        handlers_(std::move(handlers)),
        pool_(static_cast<size_t>(std::max(1, limits.handlerThreads))) {}

  bool Listen(const HttpsServerOptions& options, std::string& error);
  void Run();
  void Shutdown();
  uint16_t port() const { return port_; }

 private:
  class Connection;

  void Accept();
  void Admit(tcp::socket socket);
  bool MakeRoomFor(const std::string& key);
  void Forget(Connection& connection);
  void Handle(const HttpsRequest& request, HttpsResponse& response);
  void ErrorPage(HttpsResponse& response) const;

  const HttpsLimits limits_;
  const HttpsHandlers handlers_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
  asio::ssl::context tls_{asio::ssl::context::tls_server};
  tcp::acceptor acceptor_{io_};
  asio::steady_timer acceptRetry_{io_};
  asio::thread_pool pool_;
  std::thread ioThread_;
  uint16_t port_ = 0;

  // On the network thread only: the connections, oldest first, and their number per address.
  std::list<std::shared_ptr<Connection>> connections_;
  std::map<std::string, size_t> perAddress_;
  bool stopping_ = false;
};

// One client connection, driven on the network thread: TLS handshake, then requests one after the
// other, each read within its deadlines, handed to the handler pool and answered.
class HttpsServer::Impl::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Impl& server, tcp::socket socket, std::string address, std::string key)
      : server_(server),
        limits_(server.limits_),
        stream_(std::move(socket), server.tls_),
        buffer_(server.limits_.maxHeaderBytes + kReadRoom),
        address_(std::move(address)),
        key_(std::move(key)) {}

  const std::string& key() const { return key_; }
  std::list<std::shared_ptr<Connection>>::iterator place;

  void Start() {
    const Clock::time_point start = Clock::now();
    headerUntil_ = start + limits_.headerDeadline;
    requestUntil_ = start + limits_.requestDeadline;
    Tcp().expires_at(headerUntil_);
    stream_.async_handshake(asio::ssl::stream_base::server,
                            [self = shared_from_this()](const ErrorCode& ec) {
                              if (self->closed_) return;
                              if (ec) return self->Close();
                              self->ReadRequest();
                            });
  }

  // Ends the connection at once and gives up its place.
  void Close() {
    if (closed_) return;
    closed_ = true;
    auto self = shared_from_this();
    server_.Forget(*this);
    Tcp().close();
  }

 private:
  beast::tcp_stream& Tcp() { return beast::get_lowest_layer(stream_); }

  void ReadRequest() {
    request_ = HttpsRequest();
    request_.remoteAddress = address_;
    parser_.emplace(request_, limits_);
    if (served_ == 0 || buffer_.size() > 0) {
      // The first request keeps the deadlines counted from the connection's start; a pipelined
      // one starts now.
      if (served_ > 0) StartedNow();
      return ReadHeader();
    }
    // Between requests: the next one must begin within the idle time.
    Tcp().expires_after(limits_.idleKeepAlive);
    stream_.async_read_some(buffer_.prepare(kReadRoom),
                            [self = shared_from_this()](const ErrorCode& ec, size_t n) {
                              if (self->closed_) return;
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->StartedNow();
                              self->ReadHeader();
                            });
  }

  void StartedNow() {
    const Clock::time_point start = Clock::now();
    headerUntil_ = start + limits_.headerDeadline;
    requestUntil_ = start + limits_.requestDeadline;
  }

  void ReadHeader() {
    Tcp().expires_at(headerUntil_);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](const ErrorCode& ec, size_t) {
                              if (self->closed_) return;
                              if (ec) return self->Refuse(ec);
                              if (self->parser_->is_done()) return self->Dispatch();
                              self->ReadBody();
                            });
  }

  void ReadBody() {
    Tcp().expires_at(requestUntil_);
    if (EqualNoCase(request_.Header("Expect"), "100-continue")) {
      // The client waits for a go-ahead before it sends the body: the header has passed.
      goAhead_.emplace(http::status::continue_, parser_->version());
      http::async_write(stream_, *goAhead_,
                        [self = shared_from_this()](const ErrorCode& ec, size_t) {
                          if (self->closed_) return;
                          if (ec) return self->Close();
                          self->goAhead_.reset();
                          self->ReadRestOfBody();
                        });
      return;
    }
    ReadRestOfBody();
  }

  void ReadRestOfBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](const ErrorCode& ec, size_t) {
                       if (self->closed_) return;
                       if (ec) return self->Refuse(ec);
                       self->Dispatch();
                     });
  }

  // The request is complete: the handler pool answers it while the network thread serves others.
  void Dispatch() {
    Tcp().expires_never();
    request_.path = DecodedPath(request_.target);
    ++served_;
    keepAlive_ = parser_->keep_alive() && served_ < limits_.maxRequestsPerConnection;
    asio::post(server_.pool_, [self = shared_from_this()] {
      HttpsResponse response;
      self->server_.Handle(self->request_, response);
      asio::post(self->server_.io_, [self, response = std::move(response)]() mutable {
        self->Send(std::move(response));
      });
    });
  }

  // Answers a request the parser stopped at, and ends the connection after it.
  void Refuse(const ErrorCode& ec) {
    const int status = RefusalStatus(ec, *parser_);
    if (status == 0) return Close();
    Tcp().expires_never();
    request_.path = DecodedPath(request_.target);
    keepAlive_ = false;
    HttpsResponse response;
    response.status = status;
    server_.ErrorPage(response);
    if (status == 405) {
      std::string allowed;
      for (const std::string& method : limits_.methods) {
        allowed += (allowed.empty() ? "" : ", ") + method;
      }
      response.headers.emplace_back("Allow", allowed);
    }
    if (server_.handlers_.answered) server_.handlers_.answered(request_, response);
    Send(std::move(response));
  }

  void Send(HttpsResponse response) {
    if (closed_) return;
    const bool keepAlive = keepAlive_ && !server_.stopping_;
    answer_.emplace();
    answer_->version(parser_->version() == 10 ? 10 : 11);
    answer_->result(static_cast<unsigned>(response.status));
    answer_->set(http::field::content_type, response.contentType);
    for (const auto& [name, value] : response.headers) answer_->insert(name, value);
    answer_->body() = std::move(response.body);
    answer_->keep_alive(keepAlive);
    answer_->prepare_payload();
    Tcp().expires_after(limits_.writeDeadline);
    http::async_write(stream_, *answer_,
                      [self = shared_from_this(), keepAlive](const ErrorCode& ec, size_t) {
                        if (self->closed_) return;
                        if (ec) return self->Close();
                        self->answer_.reset();
                        if (!keepAlive) return self->Linger();
                        self->ReadRequest();
                      });
  }

  // Ends our sending and drops what the client still sends for a short while: closing with unread
  // input would reset the connection, and the client might lose the answer.
  void Linger() {
    ErrorCode ignored;
    Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
    Tcp().expires_after(kLingerTime);
    DropSome();
  }

  void DropSome() {
    Tcp().async_read_some(asio::buffer(scratch_),
                          [self = shared_from_this()](const ErrorCode& ec, size_t n) {
                            if (self->closed_) return;
                            self->lingered_ += n;
                            if (ec || self->lingered_ > kLingerBytes) return self->Close();
                            self->DropSome();
                          });
  }

  Impl& server_;
  const HttpsLimits& limits_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
  const std::string address_;
  const std::string key_;
  // The request being read or answered; the handler pool reads it while no network operation of
  // this connection runs.
  HttpsRequest request_;
  std::optional<RequestParser> parser_;
  std::optional<http::response<http::empty_body>> goAhead_;
  std::optional<http::response<http::string_body>> answer_;
  Clock::time_point headerUntil_;
  Clock::time_point requestUntil_;
  int served_ = 0;
  bool keepAlive_ = false;
  bool closed_ = false;
  std::array<char, 4096> scratch_;
  size_t lingered_ = 0;
};

bool HttpsServer::Impl::Listen(const HttpsServerOptions& options, std::string& error) {
  if (!handlers_.handle) {
    error = "no request handler";
    return false;
  }
  if (!SetUpServerTls(*tls_.native_handle(), options.certFile, options.keyFile, error)) {
    return false;
  }
  const std::string failure =
      "cannot listen on " + options.listen + " port " + std::to_string(options.port);
  if (options.port < 0 || options.port > 65535) {
    error = failure;
    return false;
  }
  ErrorCode ec;
  tcp::resolver resolver(io_);
  const auto places = resolver.resolve(options.listen, std::to_string(options.port),
                                       tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec) {
    error = failure;
    return false;
  }
  for (const auto& place : places) {
    acceptor_.open(place.endpoint().protocol(), ec);
    if (ec) continue;
    SetExclusiveListenOptions(acceptor_.native_handle());
    acceptor_.bind(place.endpoint(), ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) {
      port_ = acceptor_.local_endpoint(ec).port();
      if (!ec) return true;
    }
    acceptor_.close(ec);
  }
  error = failure;
  return false;
}

void HttpsServer::Impl::Run() {
  Accept();
  ioThread_ = std::thread([this] { io_.run(); });
}

void HttpsServer::Impl::Shutdown() {
  asio::post(io_, [this] {
    stopping_ = true;
    ErrorCode ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    while (!connections_.empty()) connections_.front()->Close();
  });
  // Handlers still running finish; what they post back finds their connection closed.
  pool_.join();
  work_.reset();
  if (ioThread_.joinable()) ioThread_.join();
}

void HttpsServer::Impl::Accept() {
  acceptor_.async_accept([this](const ErrorCode& ec, tcp::socket socket) {
    if (stopping_ || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors or the like: try again shortly instead of spinning.
      acceptRetry_.expires_after(std::chrono::milliseconds(100));
      acceptRetry_.async_wait([this](const ErrorCode& waited) {
        if (!waited && !stopping_) Accept();
      });
      return;
    }
    Admit(std::move(socket));
    Accept();
  });
}

// Takes a new connection when its address and the total leave room; otherwise it is closed as the
// socket goes out of scope, before any TLS work.
void HttpsServer::Impl::Admit(tcp::socket socket) {
  ErrorCode ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;
  asio::ip::address address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  std::string key = AddressKey(address);
  const auto held = perAddress_.find(key);
  if (held != perAddress_.end() && held->second >= limits_.maxPerAddress) return;
  if (connections_.size() >= limits_.maxConnections && !MakeRoomFor(key)) return;
  auto connection =
      std::make_shared<Connection>(*this, std::move(socket), address.to_string(), std::move(key));
  connection->place = connections_.insert(connections_.end(), connection);
  ++perAddress_[connection->key()];
  connection->Start();
}

bool HttpsServer::Impl::MakeRoomFor(const std::string& key) {
  const auto own = perAddress_.find(key);
  const size_t mine = own == perAddress_.end() ? 0 : own->second;
  auto most = perAddress_.begin();
  for (auto it = perAddress_.begin(); it != perAddress_.end(); ++it) {
    if (it->second > most->second) most = it;
  }
  if (most == perAddress_.end() || most->second < mine + 2) return false;
  const std::string heaviest = most->first;
  for (const std::shared_ptr<Connection>& connection : connections_) {
    if (connection->key() == heaviest) {
      std::shared_ptr<Connection> oldest = connection;
      oldest->Close();
      return true;
    }
  }
  return false;
}

void HttpsServer::Impl::Forget(Connection& connection) {
  const auto held = perAddress_.find(connection.key());
  if (held != perAddress_.end() && --held->second == 0) perAddress_.erase(held);
  connections_.erase(connection.place);
}

void HttpsServer::Impl::Handle(const HttpsRequest& request, HttpsResponse& response) {
  try {
    handlers_.handle(request, response);
    if (response.status < 100 || response.status > 599) throw std::range_error("status");
  } catch (...) {
    response = HttpsResponse();
    response.status = 500;
    ErrorPage(response);
    if (handlers_.failed) handlers_.failed();
  }
  if (handlers_.answered) handlers_.answered(request, response);
}

void HttpsServer::Impl::ErrorPage(HttpsResponse& response) const {
  response.contentType = "text/plain";
  response.body = std::to_string(response.status);
  if (handlers_.errorPage) handlers_.errorPage(response);
}

HttpsServer::HttpsServer() = default;

HttpsServer::~HttpsServer() {
  Stop();
}

bool HttpsServer::Start(const HttpsServerOptions& options, HttpsHandlers handlers,
                        std::string& error) {
  {
    std::lock_guard lock(mutex_);
    if (running_ || starting_) {
      error = "already listening";
      return false;
    }
    starting_ = true;
  }
  // The socket calls run without the lock.
  auto impl = std::make_unique<Impl>(options.limits, std::move(handlers));
  const bool started = impl->Listen(options, error);
  if (started) {
    impl->Run();
  } else {
    impl->Shutdown();
    impl.reset();
  }
  std::lock_guard lock(mutex_);
  starting_ = false;
  if (!started) return false;
  port_ = impl->port();
  impl_ = std::move(impl);
  running_ = true;
  return true;
}

void HttpsServer::Stop() {
  std::unique_ptr<Impl> impl;
  {
    std::lock_guard lock(mutex_);
    impl = std::move(impl_);
  }
  if (!impl) return;
  impl->Shutdown();
  impl.reset();
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    port_ = 0;
  }
  stopped_.notify_all();
}

void HttpsServer::WaitUntilStopped() {
  std::unique_lock lock(mutex_);
  stopped_.wait(lock, [this] { return !running_; });
}

bool HttpsServer::listening() const {
  std::lock_guard lock(mutex_);
  return running_;
}

uint16_t HttpsServer::port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

}  // namespace orvane
