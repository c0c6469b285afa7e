#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "account_storage.h"

namespace orvane::accountd {

// The answer to one gateway request.
struct GatewayReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  // A refusal that the panel must still read as a system message (201): how long the caller
  // waits, sent as Retry-After and logged as the refusal it is.
  int retryAfterSeconds = 0;
};

// The account object; with its desktops as "servers" when they are given.
GatewayReply AccountReply(const AccountRecord& account,
                          const std::vector<DesktopRecord>* desktops = nullptr);
// What the panel's service user may learn of an account: that it exists, the id that the panel
// offers for signing in, and whether it is activated.
GatewayReply AccountExistsReply(const AccountRecord& account);
// The desktop object.
GatewayReply DesktopReply(const DesktopRecord& desktop);
// A system message (201); code 2 makes the panel show the message to the user.
GatewayReply SystemMessageReply(int code, int returnStatus, std::string_view message,
                                int messageNumber);
// An HTML error page that is well-formed XML: <html><head><title>…</title></head><body>…</body>.
GatewayReply ErrorPageReply(int status, std::string_view title, std::string_view text);
// A short plain-text answer (400, 401, 413, 500).
GatewayReply PlainReply(int status, std::string_view text);

}  // namespace orvane::accountd
