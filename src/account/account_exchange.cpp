#include "account/account_exchange.h"

namespace orvane {

int RunAccountExchange(WebServiceState& parser, WebClient& client, const ExchangeRequest& request) {
  parser.lastErrorText.clear();
  parser.failedStatus = 0;
  const char* contentType = request.method == "PUT" ? "application/json" : "text/html";
  HttpReply reply = client.Request(request.method, request.url, request.user, request.password,
                                   contentType, request.body);
  int status = reply.status;
  if (!reply.error.empty()) {
    parser.lastErrorText = reply.error;
  } else if (status < 200 || status > 299) {
    parser.lastErrorText = reply.statusLine;
  }
  bool read = request.kind == ExchangeKind::Account
                  ? parser.ParseAccountExchange(reply.body, status)
                  : parser.ParseDesktopExchange(reply.body, status);
  if (read) return status;
  parser.failedStatus = status;
  return 0;
}

}  // namespace orvane
