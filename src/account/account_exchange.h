#pragma once

#include <string>

#include "account/web_client.h"
#include "account/web_service_state.h"

namespace orvane {

// Which reply dispatcher reads the answer.
enum class ExchangeKind { Account, Desktop };

struct ExchangeRequest {
  ExchangeKind kind = ExchangeKind::Account;
  std::string method = "GET";
  std::string url;
  std::string user;
  std::string password;
  std::string body;  // PUT only, JSON
};

// One request to the web service, its reply read into `webService`. Returns 200, 201, 404 or 409
// when the reply was read, else 0 with the reason in webService.failedStatus (0: no HTTP answer)
// and webService.lastErrorText.
int RunAccountExchange(WebServiceState& webService, WebClient& client,
                       const ExchangeRequest& request);

}  // namespace orvane
