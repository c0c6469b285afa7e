/*
 * Decodes the account's built-in Base64 texts into raw token and key bytes.
 */
#include "servicelink/panel_account.h"

#include "base/codec.h"

namespace orvane {

std::string PanelAccount::Token() const {
  return Base64Decode(kTokenText);
}

std::string PanelAccount::Key() const {
  return Base64Decode(kKeyText);
}

}  // namespace orvane
