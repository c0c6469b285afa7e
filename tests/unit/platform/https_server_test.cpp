#include "platform/https_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/no_case.h"
#include "platform/self_signed_certificate.h"
#include "support/loopback_socket.h"
#include "support/raw_tls_connection.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::RawHttpAnswer;
using test::RawTlsConnection;

// The value of a header of an answer; empty when it has none.
std::string HeaderOf(const RawHttpAnswer& answer, std::string_view name) {
  const std::string_view head = answer.head;
  for (size_t start = head.find("\r\n"); start + 2 < head.size();) {
    const size_t end = head.find("\r\n", start + 2);
    const std::string_view line = head.substr(start + 2, end - start - 2);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualNoCase(line.substr(0, colon), name)) {
      const size_t value = line.find_first_not_of(' ', colon + 1);
      return std::string(value == std::string_view::npos ? "" : line.substr(value));
    }
    start = end;
  }
  return {};
}

// A server on a free loopback port with a certificate of its own. Unless a test gives its own
// handler, every request is answered with what the handler saw of it.
class HttpsServerTest : public ::testing::Test {
 protected:
  HttpsServerTest() {
    bool made = false;
    std::string error;
    EXPECT_TRUE(EnsureSelfSignedCertificate(Cert(), Key(), {"127.0.0.1"}, made, error)) << error;
  }

  std::string Cert() const { return (folder_ / "cert.pem").string(); }
  std::string Key() const { return (folder_ / "key.pem").string(); }

  HttpsServerOptions Options(const HttpsLimits& limits, uint16_t port = 0) const {
    HttpsServerOptions options;
    options.port = port;
    options.certFile = Cert();
    options.keyFile = Key();
    options.limits = limits;
    return options;
  }

  void Start(const HttpsLimits& limits, HttpsHandlers handlers = {}) {
    if (!handlers.handle) {
      handlers.handle = [this](const HttpsRequest& request, HttpsResponse& response) {
        ++handled_;
        response.SetContent(request.method + " " + request.path + "|" + request.target + "|" +
                                std::string(request.Header("x-probe")) + "|" +
                                request.remoteAddress + "|" + request.body,
                            "text/x-echo");
        response.AddHeader("X-Answer", "yes");
      };
    }
    std::string error;
    ASSERT_TRUE(server_.Start(Options(limits), std::move(handlers), error)) << error;
  }

  // A client from `source` past the TLS handshake.
  RawTlsConnection Client(const std::string& source = "127.0.0.1") {
    RawTlsConnection client = RawTlsConnection::Open(server_.port(), source);
    EXPECT_TRUE(client.ready()) << "from " << source;
    return client;
  }
  // Whether a client from `source` is refused before the TLS handshake is complete.
  bool Refused(const std::string& source) {
    return !RawTlsConnection::Open(server_.port(), source).ready();
  }

  RawHttpAnswer Ask(RawTlsConnection& client, const std::string& request) {
    EXPECT_TRUE(client.Send(request));
    return client.ReadAnswer();
  }

  // Holds handlers back until a test opens it; open at the end whatever happened, so that the
  // server's threads can be joined.
  class Gate {
   public:
    void Wait() {
      std::unique_lock lock(mutex_);
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    }
    bool AwaitWaiters(int count) {
      std::unique_lock lock(mutex_);
      return changed_.wait_for(lock, test::kDeadline, [&] { return waiting_ == count; });
    }
    void Open() {
      {
        std::lock_guard lock(mutex_);
        open_ = true;
      }
      changed_.notify_all();
    }

   private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
  };

  ~HttpsServerTest() override {
    gate_.Open();
    server_.Stop();
  }

  test::TempDir folder_;
  std::atomic<int> handled_{0};
  Gate gate_;
  // Last, so that it stops before what its handlers use goes.
  HttpsServer server_;
};

const char* const kGet = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";

TEST_F(HttpsServerTest, HandsTheHandlerWholeRequestsAndSendsItsAnswers) {
  HttpsLimits limits;
  limits.methods = {"GET", "PUT"};
  Start(limits);
  RawTlsConnection client = Client();
  // Two requests written at once are answered in turn on the same connection.
  ASSERT_TRUE(client.Send(
      "GET /a%20b/%2Fc%zz+d?q=%20 HTTP/1.1\r\nHost: h\r\nX-PROBE: one\r\n\r\n"
      "PUT /put HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nx-probe: two\r\n\r\nhello"));
  const RawHttpAnswer first = client.ReadAnswer();
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, "GET /a b//c%zz+d|/a%20b/%2Fc%zz+d?q=%20|one|127.0.0.1|");
  EXPECT_EQ(HeaderOf(first, "Content-Type"), "text/x-echo");
  EXPECT_EQ(HeaderOf(first, "X-Answer"), "yes");
  EXPECT_EQ(HeaderOf(first, "Connection"), "");
  const RawHttpAnswer second = client.ReadAnswer();
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, "PUT /put|/put|two|127.0.0.1|hello");

  // Asked from another loopback address, the handler sees that one.
  RawTlsConnection other = Client("127.0.0.2");
  EXPECT_EQ(Ask(other, kGet).body, "GET /|/||127.0.0.2|");
  EXPECT_EQ(handled_, 3);
}

TEST_F(HttpsServerTest, RefusesWhatBreaksTheLimitsWithoutTheHandler) {
  HttpsLimits limits;
  limits.methods = {"GET", "PUT"};
  limits.maxHeaderBytes = 1024;
  limits.maxHeaderCount = 8;
  limits.maxBodyBytes = 16;
  Start(limits);
  std::string manyFields = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 9; ++i) manyFields += "X-" + std::to_string(i) + ": v\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"another method", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc", 405},
      {"a chunked body",
       "PUT / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       411},
      // The body is never sent: the answer comes from the declared length alone.
      {"a body over the limit", "PUT / HTTP/1.1\r\nHost: h\r\nContent-Length: 17\r\n\r\n", 413},
      {"a request line without end", "GET /" + std::string(4096, 'a'), 414},
      {"too many fields", manyFields + "\r\n", 431},
      {"too large a field", "GET / HTTP/1.1\r\nX-Big: " + std::string(2048, 'b'), 431},
      {"a field without a colon", "GET / HTTP/1.1\r\nBad Header\r\n\r\n", 400},
      {"two lengths", "PUT / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabc", 400},
      {"no HTTP at all", "\x16\x03\x01 hello\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawTlsConnection client = Client();
    const RawHttpAnswer answer = Ask(client, c.request);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, std::to_string(c.status));
    EXPECT_EQ(HeaderOf(answer, "Content-Type"), "text/plain");
    EXPECT_EQ(HeaderOf(answer, "Connection"), "close");
    EXPECT_EQ(HeaderOf(answer, "Allow"), c.status == 405 ? "GET, PUT" : "");
    EXPECT_TRUE(client.Ended());
  }
  EXPECT_EQ(handled_, 0);

  // Within the limits, the same server answers.
  RawTlsConnection client = Client();
  EXPECT_EQ(
      Ask(client, "PUT / HTTP/1.1\r\nContent-Length: 16\r\n\r\n" + std::string(16, 'c')).status,
      200);
}

TEST_F(HttpsServerTest, AClientWaitingToSendItsBodyIsToldToGoOnOnlyWithinTheLimit) {
  HttpsLimits limits;
  limits.methods = {"PUT"};
  limits.maxBodyBytes = 16;
  Start(limits);
  RawTlsConnection client = Client();
  EXPECT_EQ(
      Ask(client, "PUT /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n").status,
      100);
  const RawHttpAnswer answer = Ask(client, "hello");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "PUT /p|/p||127.0.0.1|hello");

  RawTlsConnection large = Client();
  EXPECT_EQ(
      Ask(large, "PUT /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 17\r\n\r\n").status,
      413);
  EXPECT_EQ(handled_, 1);
}

TEST_F(HttpsServerTest, SlowClientsAreCutAtTheDeadlineWhateverTheirPace) {
  HttpsLimits limits;
  limits.methods = {"PUT"};
  limits.maxBodyBytes = 4096;
  limits.headerDeadline = 300ms;
  limits.requestDeadline = 600ms;
  limits.idleKeepAlive = 300ms;
  Start(limits);

  // Each sends the start of a request and then one more byte whenever the server has kept quiet
  // for 20 ms: a deadline counted per read would never end them, and their requests would take
  // minutes to complete.
  struct Case {
    const char* what;
    std::string answeredFirst;  // a request answered before, on the same connection
    std::string start;
    char trickle;
  };
  const Case cases[] = {
      {"header", "", "PUT / HTTP/1.1\r\nX-Slow: ", 'a'},
      {"body", "", "PUT / HTTP/1.1\r\nContent-Length: 4096\r\n\r\n", 'b'},
      {"the next request's header", "PUT / HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
       "PUT / HTTP/1.1\r\nX-Slow: ", 'c'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawTlsConnection client = Client();
    if (!c.answeredFirst.empty()) {
      ASSERT_EQ(Ask(client, c.answeredFirst).status, 200);
    }
    ASSERT_TRUE(client.Send(c.start));
    const auto giveUp = std::chrono::steady_clock::now() + test::kDeadline;
    bool dropped = false;
    while (!dropped && std::chrono::steady_clock::now() < giveUp) {
      dropped = client.Ended(20ms) || !client.Send(std::string(1, c.trickle));
    }
    EXPECT_TRUE(dropped);
  }
  EXPECT_EQ(handled_, 1);

  // Nobody is kept waiting for a TLS handshake that never comes, nor for a next request.
  test::LoopbackSocket silent = test::LoopbackSocket::Connect(server_.port());
  EXPECT_TRUE(silent.Dropped());
  RawTlsConnection idle = Client();
  EXPECT_EQ(Ask(idle, "PUT / HTTP/1.1\r\nContent-Length: 0\r\n\r\n").status, 200);
  EXPECT_TRUE(idle.Ended());
}

TEST_F(HttpsServerTest, NoAddressTakesMoreThanItsShareOfTheConnections) {
  HttpsLimits limits;
  limits.maxConnections = 4;
  limits.maxPerAddress = 3;
  limits.headerDeadline = test::kDeadline * 4;
  Start(limits);
  // 127.0.0.2 holds its three; a fourth from there is closed before the handshake.
  std::vector<RawTlsConnection> held;
  for (int i = 0; i < 3; ++i) held.push_back(Client("127.0.0.2"));
  EXPECT_TRUE(Refused("127.0.0.2"));
  // 127.0.0.3 takes the last place of all.
  RawTlsConnection third = Client("127.0.0.3");

  // The server is full, yet a newcomer gets in: the oldest connection of the address that holds
  // most gives way.
  RawTlsConnection honest = Client("127.0.0.1");
  EXPECT_EQ(Ask(honest, kGet).status, 200);
  EXPECT_TRUE(held.front().Ended());
  // Now no address holds two more than another would: a second one from 127.0.0.3 is refused.
  EXPECT_TRUE(Refused("127.0.0.3"));
  for (size_t i = 1; i < held.size(); ++i) EXPECT_FALSE(held[i].Ended(0ms)) << i;

  // Places given up are free again once the server has seen the clients leave.
  held.clear();
  EXPECT_TRUE(test::WaitFor([&] {
    RawTlsConnection again = RawTlsConnection::Open(server_.port(), "127.0.0.2");
    return again.ready() && Ask(again, kGet).status == 200;
  }));
}

TEST_F(HttpsServerTest, KeepAliveEndsAfterTheLastRequestAllowedOrWhenTheClientSaysSo) {
  HttpsLimits limits;
  limits.maxRequestsPerConnection = 3;
  Start(limits);
  RawTlsConnection client = Client();
  for (int i = 1; i <= 3; ++i) {
    const RawHttpAnswer answer = Ask(client, kGet);
    EXPECT_EQ(answer.status, 200) << i;
    EXPECT_EQ(HeaderOf(answer, "Connection"), i == 3 ? "close" : "") << i;
  }
  EXPECT_TRUE(client.Ended());

  for (const char* request :
       {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "GET / HTTP/1.0\r\n\r\n"}) {
    SCOPED_TRACE(request);
    RawTlsConnection once = Client();
    EXPECT_EQ(Ask(once, request).status, 200);
    EXPECT_TRUE(once.Ended());
  }
}

TEST_F(HttpsServerTest, ASlowOrFailingHandlerHoldsUpNoOtherClient) {
  std::atomic<int> failures{0};
  HttpsHandlers handlers;
  handlers.handle = [&](const HttpsRequest& request, HttpsResponse& response) {
    if (request.path == "/fail") throw std::runtime_error("broken");
    if (request.path == "/slow") gate_.Wait();
    response.SetContent(request.path, "text/plain");
  };
  handlers.failed = [&] { ++failures; };
  HttpsLimits limits;
  limits.handlerThreads = 2;
  Start(limits, std::move(handlers));

  RawTlsConnection slow = Client();
  ASSERT_TRUE(slow.Send("GET /slow HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(gate_.AwaitWaiters(1));
  // While that handler waits, others are answered, a failing one included.
  RawTlsConnection other = Client();
  const RawHttpAnswer failed = Ask(other, "GET /fail HTTP/1.1\r\n\r\n");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "500");
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(Ask(other, "GET /fast HTTP/1.1\r\n\r\n").body, "/fast");
  gate_.Open();
  EXPECT_EQ(slow.ReadAnswer().body, "/slow");
  server_.Stop();
}

TEST_F(HttpsServerTest, StopEndsEveryConnectionAndTheServerStartsAgainOnItsPort) {
  Start(HttpsLimits());
  const uint16_t port = server_.port();
  RawTlsConnection halfway = Client();
  ASSERT_TRUE(halfway.Send("GET / HTTP/1.1\r\nX-Half"));
  test::LoopbackSocket silent = test::LoopbackSocket::Connect(port);
  ASSERT_TRUE(silent.valid());

  std::thread waiter([&] { server_.WaitUntilStopped(); });
  server_.Stop();
  waiter.join();
  EXPECT_FALSE(server_.listening());
  EXPECT_EQ(server_.port(), 0);
  EXPECT_TRUE(halfway.Ended());
  EXPECT_TRUE(silent.Dropped());
  EXPECT_FALSE(test::CanConnect(port));
  server_.Stop();

  std::string error;
  HttpsHandlers handlers;
  handlers.handle = [](const HttpsRequest&, HttpsResponse& response) { response.body = "again"; };
  ASSERT_TRUE(server_.Start(Options(HttpsLimits(), port), std::move(handlers), error)) << error;
  RawTlsConnection client = Client();
  EXPECT_EQ(Ask(client, kGet).body, "again");
}

TEST_F(HttpsServerTest, StartSaysWhyItCannotServe) {
  test::LoopbackListener taken;
  const auto handle = [](const HttpsRequest&, HttpsResponse&) {};
  struct Case {
    const char* what;
    HttpsServerOptions options;
    std::string error;
  };
  HttpsServerOptions busy = Options(HttpsLimits(), taken.port());
  HttpsServerOptions noCertificate = Options(HttpsLimits());
  noCertificate.certFile = (folder_ / "missing.pem").string();
  HttpsServerOptions wrongKey = Options(HttpsLimits());
  wrongKey.keyFile = Cert();
  HttpsServerOptions noPort = Options(HttpsLimits(), 0);
  noPort.port = 70000;
  const Case cases[] = {
      {"port in use", busy, "cannot listen on 127.0.0.1 port " + std::to_string(taken.port())},
      {"no certificate", noCertificate, "cannot read the certificate " + noCertificate.certFile},
      {"no key", wrongKey, "cannot read the key " + Cert()},
      {"no such port", noPort, "cannot listen on 127.0.0.1 port 70000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpsServer server;
    std::string error;
    HttpsHandlers handlers;
    handlers.handle = handle;
    EXPECT_FALSE(server.Start(c.options, std::move(handlers), error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(server.listening());
  }
}

}  // namespace
}  // namespace orvane
