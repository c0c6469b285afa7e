#include "account/account_workers.h"

#include "account/account_exchange.h"

namespace orvane {

DesktopState FindDesktopState(const TAccountInfo& account, const std::string& serverId) {
  const rdServerInfo* server = account.servers.FindServer(serverId);
  if (!server) return DesktopState::Missing;
  return server->activated ? DesktopState::Active : DesktopState::Inactive;
}

namespace {

int ReadAccount(TSSLParser& parser, TWebClient& client, const std::string& id,
                const std::string& password) {
  return RunAccountExchange(
      parser, client, {ExchangeKind::Account, "GET", parser.AccountUrl(id), id, password, {}});
}

}  // namespace

WorkerResult RunAccountRead(TSSLParser& parser, TWebClient& client, const std::string& id,
                            const std::string& password, const std::string& boundDesktop) {
  int result = ReadAccount(parser, client, id, password);
  if (result != 200) return {result, 0};
  if (!parser.account.activated) return {result, 1};
  return {result, 2 + int(FindDesktopState(parser.account, boundDesktop))};
}

WorkerResult RunRegistrationCheck(TSSLParser& parser, TWebClient& client,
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

WorkerResult RunDesktopBind(TSSLParser& parser, TWebClient& client, const BindInput& input) {
  const std::string user = parser.account.userUniqueId;
  int result = RunAccountExchange(
      parser, client,
      {ExchangeKind::Server, "PUT", parser.ServerUrl(input.serverId), user, input.password,
       BuildServerUpdateBody(input.serverId, user, input.computerId, input.osId,
                             kProductIdentifier)});
  if (result != 200) return {result, 7};
  const rdServerInfo& server = parser.serverInfo;
  if (!server.activated) return {result, 5};
  bool complete =
      !server.serverId.empty() && !server.serverSignature.empty() && server.computerNumber >= 0;
  return {result, complete ? 6 : 7};
}

}  // namespace orvane
