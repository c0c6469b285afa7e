/*
 * Sends one request to the web service, records the transport error or status line and the
 * home-service flag, then hands the body to the account or desktop reply reader.
 */
#include "account/account_exchange.h"

namespace orvane {

int RunAccountExchange(WebServiceState& webService, WebClient& client,
                       const ExchangeRequest& request) {
  // Both are reset so that no failure from an earlier exchange is left behind.
  webService.lastErrorText.clear();
  webService.failedStatus = 0;
  const char* contentType = request.method == "PUT" ? "application/json" : "text/html";
  HttpReply reply = client.Request(request.method, request.url, request.user, request.password,
                                   contentType, request.body);
  int status = reply.status;
  // homeService changes only when an HTTP answer arrived.
  if (status != 0) webService.homeService = reply.homeService;
  if (!reply.error.empty()) {
    webService.lastErrorText = reply.error;
  } else if (status < 200 || status > 299) {
    webService.lastErrorText = reply.statusLine;
  }
  bool read = request.kind == ExchangeKind::Account
                  ? webService.ParseAccountExchange(reply.body, status)
                  : webService.ParseDesktopExchange(reply.body, status);
  if (read) return status;
  // For example, an unread 500 reply leaves failedStatus at 500 and returns 0.
  webService.failedStatus = status;
  return 0;
}

}  // namespace orvane
