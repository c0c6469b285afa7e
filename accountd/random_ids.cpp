#include "random_ids.h"

#include <sodium.h>

#include <vector>

namespace orvane::accountd {

std::string RandomId(std::string_view prefix, size_t bytes) {
  // libsodium's random source works before and without a successful start; starting it early
  // only picks its fastest implementation.
  [[maybe_unused]] int started = sodium_init();
  std::vector<unsigned char> random(bytes);
  randombytes_buf(random.data(), random.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
  hex.pop_back();
  return std::string(prefix) + hex;
}

}  // namespace orvane::accountd
