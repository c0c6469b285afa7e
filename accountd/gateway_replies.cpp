/*
 * Builds the answers of the account gateway: JSON objects for accounts, desktops and system
 * messages, a small HTML error page, and plain text. All JSON goes through Dump as ordered_json,
 * so members appear in the order they are set here.
 */
#include "gateway_replies.h"

#include <nlohmann/json.hpp>

#include "base/markup_text.h"

namespace orvane::accountd {

namespace {

using Json = nlohmann::ordered_json;

// Invalid UTF-8 (from an old record or a mistyped name) is replaced, never a reason to fail.
std::string Dump(const Json& json) {
  // Compact output; UTF-8 is written as is rather than escaped, and invalid bytes are replaced
  // instead of throwing.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json DesktopObject(const DesktopRecord& d) {
  Json o;
  o["serverId"] = d.serverId;
  o["userUniqueId"] = d.userUniqueId;
  o["serverName"] = d.serverName;
  o["serverDescription"] = d.serverDescription;
  o["computerNumber"] = d.computerNumber;
  o["productId"] = d.productId;
  o["serverSignature"] = d.serverSignature;
  o["activated"] = d.activated;
  return o;
}

}  // namespace

GatewayReply AccountReply(const AccountRecord& a, const std::vector<DesktopRecord>* desktops) {
  Json o;
  o["userUniqueId"] = a.userUniqueId;
  o["userName"] = a.userName;
  o["creationDate"] = a.creationDate;
  o["activated"] = a.activated;
  o["emailConfirmed"] = a.emailConfirmed;
  o["country"] = a.country;
  // A null pointer leaves "servers" out; an empty vector gives "servers": [].
  if (desktops) {
    o["servers"] = Json::array();
    for (const DesktopRecord& d : *desktops) o["servers"].push_back(DesktopObject(d));
  }
  return {200, "application/json", Dump(o)};
}

// Only the id and the activation flag, never the name, date or desktops.
GatewayReply AccountExistsReply(const AccountRecord& a) {
  Json o;
  o["userUniqueId"] = a.userUniqueId;
  o["activated"] = a.activated;
  return {200, "application/json", Dump(o)};
}

GatewayReply DesktopReply(const DesktopRecord& desktop) {
  return {200, "application/json", Dump(DesktopObject(desktop))};
}

GatewayReply SystemMessageReply(int code, int returnStatus, std::string_view message,
                                int messageNumber) {
  Json o;
  o["code"] = code;
  o["returnStatus"] = returnStatus;
  o["message"] = message;
  o["messageNumber"] = messageNumber;
  // The HTTP status is always 201, whatever returnStatus says; SlowDown sends 429 only inside the
  // body.
  return {201, "application/json", Dump(o)};
}

GatewayReply ErrorPageReply(int status, std::string_view title, std::string_view text) {
  // Title and text go through MarkupText; the tags around them are fixed.
  return {status, "text/html",
          "<html><head><title>" + MarkupText(title) + "</title></head><body>" + MarkupText(text) +
              "</body></html>"};
}

GatewayReply PlainReply(int status, std::string_view text) {
  return {status, "text/plain", std::string(text) + "\n"};
}

}  // namespace orvane::accountd
