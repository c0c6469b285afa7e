// The replies of the online web service as the account dialogs read them: the HTTP status chooses
// the reader (account or desktop, system message, error page). Input: a status byte, a byte that
// chooses the exchange, then the body.

#include "account/web_service_state.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  fuzz::InputReader input(fuzz::AsText(data, size));
  static constexpr int kStatuses[] = {200, 201, 404, 409, 500};
  const int status = kStatuses[input.Byte() % std::size(kStatuses)];
  const bool desktopExchange = input.Byte() & 1;
  const std::string_view body = input.Rest();
  WebServiceState state("https://127.0.0.1:1/");
  if (desktopExchange) {
    state.ParseDesktopExchange(body, status);
  } else {
    state.ParseAccountExchange(body, status);
  }
  for (const DesktopInfo& desktop : state.account.desktops) {
    state.account.desktops.FindDesktop(desktop.desktopId);
    state.DesktopUrl(desktop.desktopId);
  }
  state.AccountUrl(state.account.userUniqueId);
  return 0;
}
