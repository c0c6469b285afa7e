#include "account/account_workers.h"

#include "account/account_exchange.h"

namespace orvane {

DesktopState FindDesktopState(const AccountInfo& account, const std::string& desktopId) {
  const DesktopInfo* desktop = account.desktops.FindDesktop(desktopId);
  if (!desktop) return DesktopState::Missing;
  return desktop->activated ? DesktopState::Active : DesktopState::Inactive;
}

namespace {

int ReadAccount(WebServiceState& parser, WebClient& client, const std::string& id,
                const std::string& password) {
  return RunAccountExchange(
      parser, client, {ExchangeKind::Account, "GET", parser.AccountUrl(id), id, password, {}});
}

}  // namespace

WorkerResult RunAccountRead(WebServiceState& parser, WebClient& client, const std::string& id,
                            const std::string& password, const std::string& boundDesktop) {
  int result = ReadAccount(parser, client, id, password);
  if (result != 200) return {result, 0};
  if (!parser.account.activated) return {result, 1};
  return {result, 2 + int(FindDesktopState(parser.account, boundDesktop))};
}

WorkerResult RunRegistrationCheck(WebServiceState& parser, WebClient& client,
                                  const RegistrationCheckInput& input) {
  int result = RunAccountExchange(parser, client,
                                  {ExchangeKind::Account,
                                   "GET",
                                   parser.FindAccountUrl(input.email),
                                   input.user,
                                   input.password,
                                   {}});
  if (result != 200) return {result, 0};
  if (!parser.account.activated) return {result, 1};
  if (!input.ownCredentials) return {result, 2};
  // The find reply names the account; its desktops come with the read.
  std::string id = parser.account.userUniqueId;
  result = ReadAccount(parser, client, id, input.savedPassword);
  if (result != 200) return {result, 3};
  return {result, 4 + int(FindDesktopState(parser.account, input.boundDesktop))};
}

WorkerResult RunDesktopBind(WebServiceState& parser, WebClient& client, const BindInput& input) {
  const std::string user = parser.account.userUniqueId;
  int result = RunAccountExchange(
      parser, client,
      {ExchangeKind::Desktop, "PUT", parser.DesktopUrl(input.desktopId), user, input.password,
       BuildDesktopUpdateBody(input.desktopId, user, input.computerId, input.osId,
                              kProductIdentifier)});
  if (result != 200) return {result, 7};
  const DesktopInfo& desktop = parser.desktopInfo;
  if (!desktop.activated) return {result, 5};
  bool complete = !desktop.desktopId.empty() && !desktop.desktopSignature.empty() &&
                  desktop.computerNumber >= 0;
  return {result, complete ? 6 : 7};
}

}  // namespace orvane
