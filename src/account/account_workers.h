#pragma once

#include <string>

#include "account/web_client.h"
#include "account/web_service_state.h"

namespace orvane {

// What a dialog worker posts to its dialog: the exchange result of its last request (200, 201, 404,
// 409, or 0 when it failed) and an outcome number whose meaning each request kind defines.
struct WorkerResult {
  int result = 0;
  int outcome = 0;
};

// Where the bound desktop stands in an account.
enum class DesktopState { Missing = 0, Inactive = 1, Active = 2 };
DesktopState FindDesktopState(const AccountInfo& account, const std::string& desktopId);

// Reads the account by id (e-mail or userUniqueId) with the same id as user name. Outcome: 0 not
// read, 1 account inactive, then by the bound desktop 2 missing, 3 inactive, 4 active.
WorkerResult RunAccountRead(WebServiceState& webService, WebClient& client, const std::string& id,
                            const std::string& password, const std::string& boundDesktop);

// The start-up check: find the account by e-mail, then, with the user's own credentials, read it.
struct RegistrationCheckInput {
  std::string email;
  std::string user;
  std::string password;
  bool ownCredentials = false;
  std::string savedPassword;
  std::string boundDesktop;
};
// Outcome: 0 find failed, 1 account inactive, 2 active but no saved password, 3 read failed,
// then by the bound desktop 4 missing, 5 inactive, 6 active.
WorkerResult RunRegistrationCheck(WebServiceState& webService, WebClient& client,
                                  const RegistrationCheckInput& input);

// Binds this computer to a desktop of the account held by `webService`. Outcome: 5 desktop
// inactive, 6 bound (complete reply), 7 anything else.
struct BindInput {
  std::string desktopId;
  std::string password;
  uint32_t computerId = 0;
  std::string osId;
};
WorkerResult RunDesktopBind(WebServiceState& webService, WebClient& client, const BindInput& input);

}  // namespace orvane
