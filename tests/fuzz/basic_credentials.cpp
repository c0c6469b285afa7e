// The Authorization header of the HTTP endpoints (the service's viewer page, the account
// service's gateway), as both read it.

#include "base/basic_credentials.h"
#include "base/codec.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::string_view text = fuzz::AsText(data, size);
  std::string user, password;
  ParseBasicCredentials(text, user, password);
  // The same bytes as the credentials of a well-formed header: user up to the first colon.
  const std::string header = "Basic " + Base64Encode(text);
  if (ParseBasicCredentials(header, user, password)) {
    fuzz::Require(user + ":" + password == text);
  }
  return 0;
}
