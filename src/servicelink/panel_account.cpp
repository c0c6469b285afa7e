#include "servicelink/panel_account.h"

#include "app/codec.h"

namespace orvane {

std::string TCPanelAccount::Token() const {
  return Base64Decode(kTokenText);
}

std::string TCPanelAccount::Key() const {
  return Base64Decode(kKeyText);
}

}  // namespace orvane
