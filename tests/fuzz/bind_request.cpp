// The body of the account service's update-desktop request, as the gateway reads it from the
// network.

#include "fuzz/fuzz_input.h"
#include "gateway.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::accountd;
  BindRequest request;
  if (ParseBindRequest(orvane::fuzz::AsText(data, size), request).empty()) {
    orvane::fuzz::Require(request.osId.size() <= Gateway::kMaxOsIdBytes &&
                          request.productId.size() <= Gateway::kMaxProductIdBytes);
  }
  return 0;
}
