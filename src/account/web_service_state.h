#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "account/web_records.h"
#include "base/product.h"

namespace orvane {

// Holds what the online web service last said: the account with its desktops, the last system
// message, the last error page and the desktop of the last binding. One instance lives as long as
// the main window; the account dialogs fill it from their worker threads, one exchange at a time.
class WebServiceState {
 public:
  // Replies larger than this are not read.
  static constexpr size_t kMaxReplyBytes = 1 << 20;

  explicit WebServiceState(std::string baseUrl);

  const std::string& baseUrl() const { return baseUrl_; }

  std::string FindAccountUrl(std::string_view email) const;
  std::string AccountUrl(std::string_view id) const;
  std::string DesktopUrl(std::string_view desktopId) const;

  // Readers: true when the body could be read. See the reply dispatchers for which is used when.
  bool ParseAccount(std::string_view body);
  bool ParseDesktop(std::string_view body);
  bool ParseSystemMessage(std::string_view body);
  bool ParseErrorPage(std::string_view body);

  // Choose the reader by HTTP status: 200 account or desktop, 201 system message, 404/409 error
  // page; any other status reads nothing and gives false.
  bool ParseAccountExchange(std::string_view body, int status);
  bool ParseDesktopExchange(std::string_view body, int status);

  AccountInfo account;
  ErrorMessage errorPage;
  SystemMessage systemMessage;
  DesktopInfo desktopInfo;
  // Why the last exchange failed at the transport or HTTP level; empty otherwise.
  std::string lastErrorText;
  // Status of the last exchange whose reply could not be used (0: no HTTP answer).
  int32_t failedStatus = 0;
  // The last service that answered said it is a home installation (orvane_accountd), which keeps
  // accounts but offers none of the online service's web pages.
  bool homeService = false;

 private:
  bool Dispatch(std::string_view body, int status,
                bool (WebServiceState::*readSuccess)(std::string_view));

  std::string baseUrl_;
};

// The one-line JSON body of the desktop update request.
std::string BuildDesktopUpdateBody(const std::string& desktopId, const std::string& userUniqueId,
                                   uint32_t computerId, const std::string& osId,
                                   const std::string& productId);

// A value as one URL path segment: unreserved characters and '@' stay, every other byte becomes
// %XX.
std::string EncodePathSegment(std::string_view value);

}  // namespace orvane
