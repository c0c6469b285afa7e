#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvane::webdouble {

// A canned reply configured in the accounts file: {"status": N, "contentType": "...", "body":
// "..."}.
struct CannedReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

// The answer to one request.
struct Answer {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

// The accounts and desktops of the double, loaded from a JSON file and written back after every
// binding. File form:
//   {"accounts":[{"email","password","userUniqueId","userName","creationDate","activated",
//     "emailConfirmed","country","systemMessage"?:{...},"reply"?:{CannedReply},
//     "servers":[{"serverId","serverName","serverDescription","activated","computerNumber"?,
//       "serverSignature","productId","bindLocked"?,"reply"?:{CannedReply},
//       "computerId"?,"osId"?}]}]}
class AccountStore {
 public:
  // False with a reason when the file cannot be read.
  bool Load(const std::string& path, std::string& error);

  Answer FindAccount(const std::string& email, const std::string& user,
                     const std::string& password);
  Answer ReadAccount(const std::string& id, const std::string& user, const std::string& password);
  Answer UpdateServer(const std::string& desktopId, const std::string& user,
                      const std::string& password, const std::string& body);

 private:
  nlohmann::json* AccountBy(const char* key, const std::string& value);
  bool Save();

  std::mutex mutex_;
  std::string path_;
  nlohmann::json data_;
};

// An HTML error page of the kind the service sends with 404 and 409.
Answer ErrorPage(int status, const std::string& title, const std::string& text);

}  // namespace orvane::webdouble
