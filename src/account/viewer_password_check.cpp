/*
 * Reports a mismatch before emptiness, so two differing boxes give kMismatch even when one is
 * empty.
 */
#include "account/viewer_password_check.h"

namespace orvane {

ViewerPasswordCheck CheckViewerPassword(std::string_view password, std::string_view retyped) {
  if (password != retyped) return ViewerPasswordCheck::kMismatch;
  if (password.empty()) return ViewerPasswordCheck::kEmpty;
  return ViewerPasswordCheck::kAccepted;
}

}  // namespace orvane
