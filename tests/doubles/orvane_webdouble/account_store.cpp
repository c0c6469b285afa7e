/*
 * Answers the account double's three requests from one JSON document held in memory under mutex_,
 * loaded by Load and written back to its file only when UpdateDesktop binds an activated desktop.
 * Each request finds the account, checks the Basic credentials, then lets a configured override
 * replace the answer (the request's own before the general one), and otherwise replies with a
 * filtered copy of the record. Replies copy only whitelisted keys, so passwords, overrides and
 * binding fields stay out of them. AccountBy and Save expect the caller to hold mutex_.
 */
#include "account_store.h"

#include <filesystem>
#include <fstream>

#include "account/web_service_state.h"

namespace orvane::webdouble {

namespace {

using nlohmann::json;

// Only these keys reach a reply; a key the record lacks is left out, not sent as null.
constexpr const char* kAccountKeys[] = {"userUniqueId", "userName",       "creationDate",
                                        "activated",    "emailConfirmed", "country"};
constexpr const char* kDesktopKeys[] = {"serverId",          "userUniqueId",   "serverName",
                                        "serverDescription", "computerNumber", "productId",
                                        "serverSignature",   "activated"};

json Pick(const json& from, std::initializer_list<const char*> keys) {
  json out = json::object();
  for (const char* key : keys) {
    if (from.contains(key)) out[key] = from[key];
  }
  return out;
}

json PublicDesktop(const json& desktop, const json& account) {
  json out = json::object();
  for (const char* key : kDesktopKeys) {
    if (desktop.contains(key)) out[key] = desktop[key];
  }
  // A desktop without its own owner id takes the account's, or "" when the account has none too.
  if (!out.contains("userUniqueId")) out["userUniqueId"] = account.value("userUniqueId", "");
  return out;
}

json PublicAccount(const json& account, bool withDesktops) {
  json out = json::object();
  for (const char* key : kAccountKeys) {
    if (account.contains(key)) out[key] = account[key];
  }
  if (withDesktops) {
    out["servers"] = json::array();
    // An account without "servers" yields an empty list.
    for (const json& desktop : account.value("servers", json::array())) {
      out["servers"].push_back(PublicDesktop(desktop, account));
    }
  }
  return out;
}

Answer JsonAnswer(int status, const json& body) {
  return {status, "application/json", body.dump()};
}

Answer Unauthorized() {
  return accountd::PlainReply(401, "Unauthorized");
}

// The record's configured 201 or canned reply, if it has one; the prefix picks the request.
std::optional<Answer> Override(const json& record, const std::string& prefix = {}) {
  // Prefix "find" looks for "findSystemMessage" and "findReply", an empty prefix for
  // "systemMessage" and "reply". A system message wins and is always sent as 201. A reply falls
  // back to status 200, JSON and an empty body.
  std::string messageKey = prefix.empty() ? "systemMessage" : prefix + "SystemMessage";
  if (record.contains(messageKey)) {
    return JsonAnswer(
        201, Pick(record[messageKey], {"code", "returnStatus", "message", "messageNumber"}));
  }
  auto reply = record.find(prefix.empty() ? "reply" : prefix + "Reply");
  if (reply != record.end() && reply->is_object()) {
    return Answer{reply->value("status", 200), reply->value("contentType", "application/json"),
                  reply->value("body", "")};
  }
  return std::nullopt;
}

}  // namespace

bool AccountStore::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // Parsing without exceptions marks bad JSON as discarded; the file must be an object with an
  // "accounts" array, which AccountBy relies on.
  json data = json::parse(in, nullptr, false);
  if (data.is_discarded() || !data.is_object() || !data.value("accounts", json()).is_array()) {
    error = path + " is not an accounts file";
    return false;
  }
  std::lock_guard lock(mutex_);
  path_ = path;
  data_ = std::move(data);
  return true;
}

json* AccountStore::AccountBy(const char* key, const std::string& value) {
  // The first matching account wins when several share a value.
  for (json& account : data_["accounts"]) {
    if (account.is_object() && account.value(key, "") == value) return &account;
  }
  return nullptr;
}

bool AccountStore::Save() {
  // Writing a temporary file and renaming it replaces the file whole; a failed flush leaves the
  // old file as it was.
  std::string temp = path_ + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << data_.dump(2) << '\n';
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path_, ec);
  return !ec;
}

Answer AccountStore::FindAccount(const std::string& email, const std::string& user,
                                 const std::string& password) {
  std::lock_guard lock(mutex_);
  json* account = AccountBy("email", email);
  // The service credentials work for any email, and an unknown email then gets 404. Without them,
  // user must equal the email and the password must match. So an unknown email with other
  // credentials gets 401, not 404.
  bool service = user == kServiceUser && password == kGuestAccessCode;
  bool own = account && user == email && account->value("password", "") == password;
  if (!service && !own) return Unauthorized();
  if (!account) return accountd::ErrorPageReply(404, "Not Found", "No account for " + email);
  if (auto answer = Override(*account, "find")) return *answer;
  if (auto answer = Override(*account)) return *answer;
  return JsonAnswer(200, PublicAccount(*account, false));
}

Answer AccountStore::ReadAccount(const std::string& id, const std::string& user,
                                 const std::string& password) {
  std::lock_guard lock(mutex_);
  json* account = AccountBy("email", id);
  // The id may be an email or a userUniqueId. The 404 comes before any credential check, and user
  // must equal the id as given.
  if (!account) account = AccountBy("userUniqueId", id);
  if (!account) return accountd::ErrorPageReply(404, "Not Found", "No account " + id);
  if (user != id || account->value("password", "") != password) return Unauthorized();
  if (auto answer = Override(*account, "read")) return *answer;
  if (auto answer = Override(*account)) return *answer;
  return JsonAnswer(200, PublicAccount(*account, true));
}

Answer AccountStore::UpdateDesktop(const std::string& desktopId, const std::string& user,
                                   const std::string& password, const std::string& body) {
  std::lock_guard lock(mutex_);
  json* account = AccountBy("userUniqueId", user);
  if (!account || account->value("password", "") != password) return Unauthorized();
  json request = json::parse(body, nullptr, false);
  // The body's serverId must match the path and computerId must be an unsigned number.
  if (request.is_discarded() || !request.is_object() ||
      request.value("serverId", "") != desktopId ||
      !request.value("computerId", json()).is_number_unsigned()) {
    return accountd::PlainReply(400, "Bad Request");
  }
  for (json& desktop : (*account)["servers"]) {
    if (!desktop.is_object() || desktop.value("serverId", "") != desktopId) continue;
    // A locked desktop answers 409 before any override.
    if (desktop.value("bindLocked", false)) {
      return accountd::ErrorPageReply(409, "Conflict", "The desktop is in use by another computer");
    }
    if (auto answer = Override(desktop)) return *answer;
    if (desktop.value("activated", false)) {
      if (!desktop.contains("computerNumber")) {
        // One more than the highest number among the account's desktops, at least 1: with 1 and 3
        // present, 4.
        int next = 1;
        for (const json& other : (*account)["servers"]) {
          next = std::max(next, other.value("computerNumber", 0) + 1);
        }
        desktop["computerNumber"] = next;
      }
      if (desktop.value("serverSignature", "").empty()) {
        // Desktop "d-home" with computerId 42 gives "sig-d-home-42"; an existing signature is kept
        // on later binds.
        desktop["serverSignature"] =
            "sig-" + desktopId + "-" + std::to_string(request["computerId"].get<uint64_t>());
      }
      desktop["computerId"] = request["computerId"];
      desktop["osId"] = request.value("osId", "");
      // On a failed save the in-memory changes remain.
      if (!Save()) return accountd::PlainReply(500, "Internal Server Error");
    }
    return JsonAnswer(200, PublicDesktop(desktop, *account));
  }
  return accountd::ErrorPageReply(404, "Not Found", "No desktop " + desktopId);
}

}  // namespace orvane::webdouble
