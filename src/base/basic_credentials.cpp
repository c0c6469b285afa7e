/*
 * Splits an HTTP Basic Authorization header into user and password after Base64 decoding.
 */
#include "base/basic_credentials.h"

#include "base/codec.h"

namespace orvane {

namespace {
constexpr size_t kMaxAuthorizationBytes = 4096;
}  // namespace

bool ParseBasicCredentials(std::string_view header, std::string& user, std::string& password) {
  constexpr std::string_view kPrefix = "Basic ";
  if (!header.starts_with(kPrefix) || header.size() > kMaxAuthorizationBytes) return false;
  std::string decoded = Base64Decode(header.substr(kPrefix.size()));
  // Only the first colon splits, so "a:b:c" gives user "a" and password "b:c". On any false
  // return, user and password are left untouched.
  size_t colon = decoded.find(':');
  if (colon == std::string::npos) return false;
  user = decoded.substr(0, colon);
  password = decoded.substr(colon + 1);
  return true;
}

}  // namespace orvane
