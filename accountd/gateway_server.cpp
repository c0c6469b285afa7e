#include "gateway_server.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>

#include "base/basic_credentials.h"
#include "base/codec.h"
#include "platform/listen_socket.h"
#include "platform/stop_signals.h"
#include "platform/tls_server_context.h"

namespace orvane::accountd {

namespace {

void Answer(httplib::Response& response, const GatewayReply& reply) {
  response.status = reply.status;
  if (reply.status == 401) {
    response.set_header("WWW-Authenticate", "Basic realm=\"Orvane accounts\"");
  }
  response.set_content(reply.body, reply.contentType.c_str());
}

Caller CallerOf(const httplib::Request& request) {
  Caller caller;
  caller.address = request.remote_addr;
  ParseBasicCredentials(request.get_header_value("Authorization"), caller.user, caller.password);
  return caller;
}

// The web client pages that the panel links to: accounts of this service are made by its
// administrator.
std::string WebClientPage(const std::string& page) {
  return "<!DOCTYPE html><html><head><title>Orvane accounts</title></head><body>"
         "<h1>Orvane accounts (" +
         page +
         ")</h1><p>Accounts and desktops of this account service are managed by its "
         "administrator with the command <code>orvane_accountd</code>: "
         "<code>add-account</code>, <code>passwd</code>, <code>add-desktop</code>, "
         "<code>list</code>.</p></body></html>";
}

// The reason phrase of the errors that the HTTP layer itself answers.
const char* StatusText(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 416:
      return "Range Not Satisfiable";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "Error";
  }
}

}  // namespace

bool ServeGateway(Gateway& gateway, const ServeOptions& options, RequestLog& log,
                  const std::function<void(int port)>& listening, std::string& error) {
  BlockStopSignals();
  httplib::SSLServer server([&](SSL_CTX& context) {
    return SetUpServerTls(context, options.certFile, options.keyFile, error);
  });
  if (!server.is_valid()) {
    if (error.empty()) error = "cannot set up TLS";
    return false;
  }
  server.set_socket_options(SetExclusiveListenOptions);
  server.set_payload_max_length(Gateway::kMaxBodyBytes);
  server.set_read_timeout(std::chrono::seconds(10));
  server.set_write_timeout(std::chrono::seconds(10));

  server.Get(R"(/gateway/find/account/([^/]+))", [&](const httplib::Request& req, auto& res) {
    Answer(res, gateway.FindAccount(req.matches[1].str(), CallerOf(req)));
  });
  server.Get(R"(/gateway/api/account/([^/]+))", [&](const httplib::Request& req, auto& res) {
    Answer(res, gateway.ReadAccount(req.matches[1].str(), CallerOf(req)));
  });
  server.Put(R"(/gateway/api/server/([^/]+))", [&](const httplib::Request& req, auto& res) {
    Answer(res, gateway.UpdateDesktop(req.matches[1].str(), req.body, CallerOf(req)));
  });
  server.Get(R"(/webclient/en/(signup|account|forgot))",
             [](const httplib::Request& req, httplib::Response& res) {
               res.set_content(WebClientPage(req.matches[1].str()), "text/html");
             });
  // Answers that the routes did not fill (unknown address, body too large) get a body saying so.
  using HandlerResponse = httplib::Server::HandlerResponse;
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return HandlerResponse::Unhandled;
        GatewayReply reply =
            res.status == 404 ? ErrorPageReply(404, "Not Found", "There is nothing at this address")
                              : PlainReply(res.status, StatusText(res.status));
        res.set_content(reply.body, reply.contentType.c_str());
        return HandlerResponse::Handled;
      }));
  server.set_exception_handler(
      [&](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        log.Write("Internal error while answering a request");
        Answer(res, PlainReply(500, "Internal Server Error"));
      });
  server.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
    log.Write(req.remote_addr + " " + req.method + " " + req.path + " " +
              std::to_string(res.status));
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.listen);
  } else if (!server.bind_to_port(options.listen, port)) {
    port = -1;
  }
  if (port <= 0) {
    error = "cannot listen on " + options.listen + " port " + std::to_string(options.port);
    return false;
  }
  log.Write("Listening on " + options.listen + " port " + std::to_string(port));
  listening(port);

  RunUntilStopSignal([&] { server.listen_after_bind(); }, [&] { server.stop(); });
  log.Write("Stopped");
  return true;
}

}  // namespace orvane::accountd
