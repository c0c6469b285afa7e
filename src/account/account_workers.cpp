/*
 * Worker steps that run one or two web service exchanges. Each returns the last exchange's result
 * together with an outcome number telling how far it got, so the window thread can choose what to
 * show.
 */
#include "account/account_workers.h"

#include "account/account_exchange.h"

namespace orvane {

DesktopState FindDesktopState(const AccountInfo& account, const std::string& desktopId) {
  const DesktopInfo* desktop = account.desktops.FindDesktop(desktopId);
  if (!desktop) return DesktopState::Missing;
  return desktop->activated ? DesktopState::Active : DesktopState::Inactive;
}

namespace {

int ReadAccount(WebServiceState& webService, WebClient& client, const std::string& id,
                const std::string& password) {
  return RunAccountExchange(
      webService, client,
      {ExchangeKind::Account, "GET", webService.AccountUrl(id), id, password, {}});
}

}  // namespace

WorkerResult RunAccountRead(WebServiceState& webService, WebClient& client, const std::string& id,
                            const std::string& password, const std::string& boundDesktop) {
  int result = ReadAccount(webService, client, id, password);
  // Outcome 0 means the read failed and 1 an inactive account; otherwise it is 2 plus the bound
  // desktop's state.
  if (result != 200) return {result, 0};
  if (!webService.account.activated) return {result, 1};
  return {result, 2 + int(FindDesktopState(webService.account, boundDesktop))};
}

WorkerResult RunRegistrationCheck(WebServiceState& webService, WebClient& client,
                                  const RegistrationCheckInput& input) {
  int result = RunAccountExchange(webService, client,
                                  {ExchangeKind::Account,
                                   "GET",
                                   webService.FindAccountUrl(input.email),
                                   input.user,
                                   input.password,
                                   {}});
  if (result != 200) return {result, 0};
  if (!webService.account.activated) return {result, 1};
  // Without its own credentials the check stops once the account is found active, with outcome 2.
  if (!input.ownCredentials) return {result, 2};
  // The find reply names the account; its desktops come with the read.
  std::string id = webService.account.userUniqueId;
  result = ReadAccount(webService, client, id, input.savedPassword);
  // A failing second read gives outcome 3; otherwise 4 plus the desktop state.
  if (result != 200) return {result, 3};
  return {result, 4 + int(FindDesktopState(webService.account, input.boundDesktop))};
}

WorkerResult RunDesktopBind(WebServiceState& webService, WebClient& client,
                            const BindInput& input) {
  // The bind is sent with the account's unique id as the user name.
  const std::string user = webService.account.userUniqueId;
  int result = RunAccountExchange(
      webService, client,
      {ExchangeKind::Desktop, "PUT", webService.DesktopUrl(input.desktopId), user, input.password,
       BuildDesktopUpdateBody(input.desktopId, user, input.computerId, input.osId,
                              kProductIdentifier)});
  // A failed exchange and an incomplete desktop reply share outcome 7, and an inactive desktop
  // gives 5.
  if (result != 200) return {result, 7};
  const DesktopInfo& desktop = webService.desktopInfo;
  if (!desktop.activated) return {result, 5};
  // Complete means the reply has a desktop id and a signature and a computer number of 0 or more;
  // only then is the outcome 6.
  bool complete = !desktop.desktopId.empty() && !desktop.desktopSignature.empty() &&
                  desktop.computerNumber >= 0;
  return {result, complete ? 6 : 7};
}

}  // namespace orvane
