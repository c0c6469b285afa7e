#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "gateway_replies.h"

namespace orvane::webdouble {

// The answer to one request, as the account service gives it.
using Answer = accountd::GatewayReply;

// The accounts and desktops of the double, loaded from a JSON file and written back after every
// binding. File form:
//   {"accounts":[{"email","password","userUniqueId","userName","creationDate","activated",
//     "emailConfirmed","country","systemMessage"?:{...},"reply"?:{"status","contentType","body"},
//     "servers":[{"serverId","serverName","serverDescription","activated","computerNumber"?,
//       "serverSignature","productId","bindLocked"?,"reply"?:{"status","contentType","body"},
//       "computerId"?,"osId"?}]}]}
class AccountStore {
 public:
  // False with a reason when the file cannot be read.
  bool Load(const std::string& path, std::string& error);

  Answer FindAccount(const std::string& email, const std::string& user,
                     const std::string& password);
  Answer ReadAccount(const std::string& id, const std::string& user, const std::string& password);
  Answer UpdateDesktop(const std::string& desktopId, const std::string& user,
                       const std::string& password, const std::string& body);

 private:
  nlohmann::json* AccountBy(const char* key, const std::string& value);
  bool Save();

  std::mutex mutex_;
  std::string path_;
  nlohmann::json data_;
};

}  // namespace orvane::webdouble
