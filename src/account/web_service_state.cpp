/*
 * Turns replies of the online web service into the state's public records. The HTTP status of an
 * exchange picks the reader: 200 reads the account or desktop JSON, 201 the system message JSON,
 * and 404 or 409 the error page as XML. Each reader starts from a reset record, so members that
 * are missing or of the wrong JSON type keep their defaults. The file also builds request URLs
 * from the base address plus one encoded path segment, and the JSON body of the desktop update
 * request.
 */
#include "account/web_service_state.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace orvane {

namespace {

using nlohmann::json;

// Parses a reply body that must be a JSON object; false for anything else.
bool ParseObject(std::string_view body, json& out) {
  // The size limit is checked before parsing, so an oversized body is never parsed; with
  // exceptions off, malformed text yields a discarded value instead of throwing.
  if (body.size() > WebServiceState::kMaxReplyBytes) return false;
  out = json::parse(body.begin(), body.end(), nullptr, false);
  // A top-level array or scalar is refused too, so every reader can call find on the root.
  return !out.is_discarded() && out.is_object();
}

// Each copier leaves the target unchanged when the member is missing or of another JSON type.
void CopyString(const json& object, const char* key, std::string& target) {
  auto it = object.find(key);
  if (it != object.end() && it->is_string()) target = it->get<std::string>();
}

void CopyBool(const json& object, const char* key, bool& target) {
  auto it = object.find(key);
  if (it != object.end() && it->is_boolean()) target = it->get<bool>();
}

// Whole numbers only; a number outside the target's range is treated like a wrong type.
template <typename Int>
void CopyInteger(const json& object, const char* key, Int& target) {
  auto it = object.find(key);
  if (it == object.end()) return;
  // The library keeps non-negative integers as unsigned, so both branches are needed; for int32_t,
  // 3000000000 fails the range test and -5 is copied, while a float such as 3.0 matches neither
  // branch and is ignored.
  if (it->is_number_unsigned()) {
    uint64_t value = it->get<uint64_t>();
    if (value <= static_cast<uint64_t>(std::numeric_limits<Int>::max())) target = Int(value);
  } else if (it->is_number_integer()) {
    int64_t value = it->get<int64_t>();
    if (value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max()) {
      target = Int(value);
    }
  }
}

void CopyDesktop(const json& object, DesktopInfo& desktop) {
  // A non-object element leaves the desktop as its caller made it.
  if (!object.is_object()) return;
  CopyString(object, "serverId", desktop.desktopId);
  CopyString(object, "userUniqueId", desktop.userUniqueId);
  CopyString(object, "serverName", desktop.desktopName);
  CopyString(object, "serverDescription", desktop.desktopDescription);
  CopyInteger(object, "computerNumber", desktop.computerNumber);
  CopyString(object, "productId", desktop.productId);
  CopyString(object, "serverSignature", desktop.desktopSignature);
  CopyBool(object, "activated", desktop.activated);
}

// The text of an element that holds nothing or a single text node; false when it holds more.
bool SingleText(const pugi::xml_node& element, std::string& text) {
  // An empty element reads as empty text; a child element, a comment or a second node makes the
  // element unreadable.
  pugi::xml_node first = element.first_child();
  if (!first) {
    text.clear();
    return true;
  }
  if (first.next_sibling() ||
      (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata)) {
    return false;
  }
  text = first.value();
  return true;
}

std::string JoinUrl(const std::string& base, const char* path, std::string_view segment) {
  return base + path + EncodePathSegment(segment);
}

}  // namespace

WebServiceState::WebServiceState(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

std::string WebServiceState::FindAccountUrl(std::string_view email) const {
  return JoinUrl(baseUrl_, "/gateway/find/account/", email);
}

std::string WebServiceState::AccountUrl(std::string_view id) const {
  return JoinUrl(baseUrl_, "/gateway/api/account/", id);
}

std::string WebServiceState::DesktopUrl(std::string_view desktopId) const {
  return JoinUrl(baseUrl_, "/gateway/api/server/", desktopId);
}

bool WebServiceState::ParseAccount(std::string_view body) {
  json root;
  if (!ParseObject(body, root)) return false;
  // Cleared only after the body parsed, so an unreadable reply keeps the previous account.
  account.Clear();
  CopyString(root, "userUniqueId", account.userUniqueId);
  CopyString(root, "userName", account.userName);
  CopyInteger(root, "creationDate", account.creationDate);
  CopyBool(root, "activated", account.activated);
  CopyBool(root, "emailConfirmed", account.emailConfirmed);
  CopyString(root, "country", account.country);
  auto desktops = root.find("servers");
  if (desktops != root.end() && desktops->is_array()) {
    for (const json& element : *desktops) {
      DesktopInfo desktop;
      // Every array element adds a desktop, even a non-object one, which then holds the defaults
      // (computerNumber -1).
      CopyDesktop(element, desktop);
      account.desktops.Add(desktop);
    }
  }
  return true;
}

bool WebServiceState::ParseDesktop(std::string_view body) {
  json root;
  if (!ParseObject(body, root)) return false;
  desktopInfo.Reset();
  CopyDesktop(root, desktopInfo);
  // The freshly read desktop is also merged into the account's list by its id, so the list
  // reflects the reply.
  account.desktops.MergeDesktop(desktopInfo);
  return true;
}

bool WebServiceState::ParseSystemMessage(std::string_view body) {
  json root;
  if (!ParseObject(body, root)) return false;
  systemMessage.Reset();
  CopyInteger(root, "code", systemMessage.code);
  CopyInteger(root, "returnStatus", systemMessage.returnStatus);
  CopyString(root, "message", systemMessage.message);
  CopyInteger(root, "messageNumber", systemMessage.messageNumber);
  return true;
}

bool WebServiceState::ParseErrorPage(std::string_view body) {
  // Reset before any check, so every failure leaves an empty title and text.
  errorPage.Reset();
  if (body.size() > kMaxReplyBytes) return false;
  pugi::xml_document document;
  // The page is parsed as XML, so HTML that is not well-formed fails here.
  if (!document.load_buffer(body.data(), body.size())) return false;
  pugi::xml_node html = document.child("html");
  pugi::xml_node title = html.child("head").child("title");
  // Missing html, head or title nodes chain to a null node, which counts as a readable page with
  // nothing in it.
  if (!title) return true;
  if (!SingleText(title, errorPage.errorTitle)) return false;
  pugi::xml_node page = html.child("body");
  // A missing body is accepted; a body holding elements fails, leaving the title read and the text
  // empty.
  return !page || SingleText(page, errorPage.errorText);
}

bool WebServiceState::ParseAccountExchange(std::string_view body, int status) {
  return Dispatch(body, status, &WebServiceState::ParseAccount);
}

bool WebServiceState::ParseDesktopExchange(std::string_view body, int status) {
  return Dispatch(body, status, &WebServiceState::ParseDesktop);
}

bool WebServiceState::Dispatch(std::string_view body, int status,
                               bool (WebServiceState::*readSuccess)(std::string_view)) {
  // The status, not the caller, picks the reader: a 201 on an account exchange reads a system
  // message; any other status such as 500 reads nothing and leaves all records untouched.
  switch (status) {
    case 200:
      return (this->*readSuccess)(body);
    case 201:
      return ParseSystemMessage(body);
    case 404:
    case 409:
      return ParseErrorPage(body);
    default:
      return false;
  }
}

std::string BuildDesktopUpdateBody(const std::string& desktopId, const std::string& userUniqueId,
                                   uint32_t computerId, const std::string& osId,
                                   const std::string& productId) {
  // Ordered JSON keeps the members in insertion order; dump with -1 gives one line, and the
  // replace handler turns invalid UTF-8 into U+FFFD instead of throwing.
  nlohmann::ordered_json body;
  body["serverId"] = desktopId;
  body["userUniqueId"] = userUniqueId;
  body["computerId"] = computerId;
  body["osId"] = osId;
  body["productId"] = productId;
  body["oldGateWayRecord"] = true;
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EncodePathSegment(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  // A segment of only dots would be taken as a step up the path.
  bool onlyDots = value.find_first_not_of('.') == std::string_view::npos;
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '~' || c == '@';
    bool keep = plain || (c == '.' && !onlyDots);
    if (keep) {
      out += char(c);
    } else {
      out += '%';
      // High nibble then low nibble in uppercase: a space (0x20) becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace orvane
