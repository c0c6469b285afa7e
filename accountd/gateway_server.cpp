#include "gateway_server.h"

#include <optional>

#include "base/basic_credentials.h"
#include "platform/https_server.h"
#include "platform/stop_signals.h"

namespace orvane::accountd {

namespace {

// The panel makes one request at a time; many computers may share an address behind a router.
HttpsLimits GatewayLimits() {
  HttpsLimits limits;
  limits.maxConnections = 64;
  limits.maxPerAddress = 16;
  limits.maxBodyBytes = Gateway::kMaxBodyBytes;
  limits.methods = {"GET", "PUT"};
  // A password check takes a moment and 64 MiB: two at a time.
  limits.handlerThreads = 2;
  return limits;
}

constexpr const char* kRetryAfter = "Retry-After";

void Answer(HttpsResponse& response, const GatewayReply& reply) {
  response.status = reply.status;
  if (reply.status == 401) {
    response.AddHeader("WWW-Authenticate", "Basic realm=\"Orvane accounts\"");
  }
  if (reply.retryAfterSeconds > 0) {
    response.AddHeader(kRetryAfter, std::to_string(reply.retryAfterSeconds));
  }
  response.SetContent(reply.body, reply.contentType);
}

// Names this service in every answer: the panel tells a home installation, which has no web
// pages of the online service, by it.
void NameService(HttpsResponse& response) {
  response.AddHeader("Server", "orvane_accountd/" ORVANE_VERSION);
}

// The status as the log shows it: a refusal answered as a system message says that it is one.
std::string LoggedStatus(const HttpsResponse& response) {
  std::string text = std::to_string(response.status);
  for (const auto& [name, value] : response.headers) {
    if (name == kRetryAfter) text += " refused: the address must wait " + value + " s";
  }
  return text;
}

// The caller's address: the remote one, or behind the trusted reverse proxy the last entry of its
// X-Forwarded-For header, the one that proxy added (earlier entries come from the client).
std::string CallerAddress(const HttpsRequest& request, const std::string& trustedProxy) {
  if (trustedProxy.empty() || request.remoteAddress != trustedProxy) return request.remoteAddress;
  std::string_view forwarded = request.Header("X-Forwarded-For");
  if (size_t comma = forwarded.rfind(','); comma != std::string_view::npos) {
    forwarded.remove_prefix(comma + 1);
  }
  while (!forwarded.empty() && forwarded.front() == ' ') forwarded.remove_prefix(1);
  while (!forwarded.empty() && forwarded.back() == ' ') forwarded.remove_suffix(1);
  return forwarded.empty() ? request.remoteAddress : std::string(forwarded);
}

Caller CallerOf(const HttpsRequest& request, const std::string& trustedProxy) {
  Caller caller;
  caller.address = CallerAddress(request, trustedProxy);
  ParseBasicCredentials(request.Header("Authorization"), caller.user, caller.password);
  return caller;
}

// What follows `prefix` in a path when that is one whole segment: not empty, without '/'.
std::optional<std::string_view> LastSegment(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix) || path.size() == prefix.size()) return std::nullopt;
  path.remove_prefix(prefix.size());
  if (path.find('/') != std::string_view::npos) return std::nullopt;
  return path;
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
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "Error";
  }
}

void Route(Gateway& gateway, const std::string& trustedProxy, const HttpsRequest& request,
           HttpsResponse& response) {
  const bool get = request.method == "GET";
  if (const auto email = LastSegment(request.path, "/gateway/find/account/"); email && get) {
    Answer(response, gateway.FindAccount(*email, CallerOf(request, trustedProxy)));
  } else if (const auto id = LastSegment(request.path, "/gateway/api/account/"); id && get) {
    Answer(response, gateway.ReadAccount(*id, CallerOf(request, trustedProxy)));
  } else if (const auto desktop = LastSegment(request.path, "/gateway/api/server/");
             desktop && request.method == "PUT") {
    Answer(response,
           gateway.UpdateDesktop(*desktop, request.body, CallerOf(request, trustedProxy)));
  } else if (const auto page = LastSegment(request.path, "/webclient/en/");
             page && get && (*page == "signup" || *page == "account" || *page == "forgot")) {
    response.SetContent(WebClientPage(std::string(*page)), "text/html");
  } else {
    Answer(response, ErrorPageReply(404, "Not Found", "There is nothing at this address"));
  }
}

}  // namespace

bool ServeGateway(Gateway& gateway, const ServeOptions& options, RequestLog& log,
                  const std::function<void(int port)>& listening, std::string& error) {
  BlockStopSignals();
  const HttpsServerOptions serverOptions{.listen = options.listen,
                                         .port = options.port,
                                         .certFile = options.certFile,
                                         .keyFile = options.keyFile,
                                         .limits = GatewayLimits()};
  HttpsHandlers handlers;
  handlers.handle = [&](const HttpsRequest& request, HttpsResponse& response) {
    Route(gateway, options.trustedProxy, request, response);
    NameService(response);
  };
  // Requests the server itself refuses get a short text saying why.
  handlers.errorPage = [](HttpsResponse& response) {
    Answer(response, PlainReply(response.status, StatusText(response.status)));
    NameService(response);
  };
  handlers.answered = [&](const HttpsRequest& request, const HttpsResponse& response) {
    log.Write(request.remoteAddress + " " + request.method + " " + request.path + " " +
              LoggedStatus(response));
  };
  handlers.failed = [&] { log.Write("Internal error while answering a request"); };

  HttpsServer server;
  if (!server.Start(serverOptions, std::move(handlers), error)) return false;
  const int port = server.port();
  log.Write("Listening on " + options.listen + " port " + std::to_string(port));
  listening(port);

  RunUntilStopSignal([&] { server.WaitUntilStopped(); }, [&] { server.Stop(); });
  log.Write("Stopped");
  return true;
}

}  // namespace orvane::accountd
