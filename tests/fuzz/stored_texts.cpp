// Texts of the settings file that are decoded before use: stored secrets (passwords, IP camera
// records), the viewer account record [Accounts] Acc1, and Base64. Decoding what was encoded must
// give the text back.

#include "base/codec.h"
#include "base/stored_secret.h"
#include "fuzz/fuzz_input.h"
#include "servicelink/viewer_account.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::string_view text = fuzz::AsText(data, size);
  DecodeStoredSecret(text);
  ViewerDigestFromRecord(text);
  Base64Decode(text);
  JsonEscape(text);
  fuzz::Require(Base64Decode(Base64Encode(text)) == text);
  fuzz::Require(DecodeStoredSecret(EncodeStoredSecret(text)) == text);
  return 0;
}
