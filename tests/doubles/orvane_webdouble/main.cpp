// A stand-in for the online web service's account gateway: HTTPS on a loopback port (plain HTTP
// when it is given no certificate, for tests that check that plain HTTP is refused), the
// find-account, read-account and update-desktop requests with Basic authentication, and the web
// client pages. Prints "port N" and then "ready" on stdout once it accepts connections.
#include <httplib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "account_store.h"
#include "base/basic_credentials.h"
#include "gateway_server.h"
#include "loopback_listen.h"
#include "platform/stop_signals.h"

namespace {

using orvane::webdouble::AccountStore;
using orvane::webdouble::Answer;

struct Options {
  int port = 0;
  std::string cert, key, accounts;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--port") {
      options.port = std::atoi(value.c_str());
    } else if (name == "--cert") {
      options.cert = value;
    } else if (name == "--key") {
      options.key = value;
    } else if (name == "--accounts") {
      options.accounts = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && options.cert.empty() == options.key.empty() &&
         !options.accounts.empty() && options.port >= 0 && options.port <= 65535;
}

// User name and password of a Basic Authorization header; empty when absent or malformed.
std::pair<std::string, std::string> BasicCredentials(const httplib::Request& request) {
  std::string user, password;
  orvane::ParseBasicCredentials(request.get_header_value("Authorization"), user, password);
  return {user, password};
}

void Reply(httplib::Response& response, const Answer& answer) {
  response.status = answer.status;
  if (answer.status == 401) response.set_header("WWW-Authenticate", "Basic realm=\"gateway\"");
  response.set_content(answer.body, answer.contentType.c_str());
}

std::string Page(const std::string& title) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title +
         "</h1><p>This is the web client page of the test service.</p></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: orvane_webdouble --port N [--cert server.pem --key server.key] "
                 "--accounts accounts.json\n");
    return 2;
  }
  AccountStore store;
  std::string error;
  if (!store.Load(options.accounts, error)) {
    std::fprintf(stderr, "orvane_webdouble: %s\n", error.c_str());
    return 1;
  }

  // Signals are taken by a thread of their own so that the server stops cleanly.
  orvane::BlockStopSignals();

  std::unique_ptr<httplib::Server> served;
  if (options.cert.empty()) {
    served = std::make_unique<httplib::Server>();
  } else {
    served = std::make_unique<httplib::SSLServer>(options.cert.c_str(), options.key.c_str());
  }
  httplib::Server& server = *served;
  if (!server.is_valid()) {
    std::fprintf(stderr, "orvane_webdouble: cannot load the certificate or key\n");
    return 1;
  }
  server.set_payload_max_length(64 * 1024);

  server.Get(R"(/gateway/find/account/([^/]+))", [&](const httplib::Request& req, auto& res) {
    auto [user, password] = BasicCredentials(req);
    Reply(res, store.FindAccount(req.matches[1], user, password));
  });
  server.Get(R"(/gateway/api/account/([^/]+))", [&](const httplib::Request& req, auto& res) {
    auto [user, password] = BasicCredentials(req);
    Reply(res, store.ReadAccount(req.matches[1], user, password));
  });
  server.Put(R"(/gateway/api/server/([^/]+))", [&](const httplib::Request& req, auto& res) {
    auto [user, password] = BasicCredentials(req);
    Reply(res, store.UpdateDesktop(req.matches[1], user, password, req.body));
  });
  server.Get(R"(/webclient/en/(signup|account|forgot))",
             [](const httplib::Request& req, httplib::Response& res) {
               res.set_content(Page("Orvane " + std::string(req.matches[1])), "text/html");
             });
  server.Get("/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok\n", "text/plain");
  });

  const int port = orvane::doubles::ListenOnLoopback(server, options.port, "orvane_webdouble");
  if (port < 0) return 1;
  std::printf("port %d\nready\n", port);
  std::fflush(stdout);

  orvane::RunUntilStopSignal([&] { server.listen_after_bind(); }, [&] { server.stop(); });
  return 0;
}
