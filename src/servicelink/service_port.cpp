/*
 * Picks the service port from ORVANE_SERVICE_PORT, falling back to the default when it is unset or
 * not a plain decimal number from 1 to 65535.
 */
#include "servicelink/service_port.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace orvane {

uint16_t ServicePort() {
  const char* text = std::getenv("ORVANE_SERVICE_PORT");
  if (text == nullptr) return kDefaultServicePort;
  unsigned value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  // "80x" fails at ptr != end; "0" and "70000" fail the range; an empty text, a sign or a leading
  // blank fail from_chars.
  if (ec != std::errc() || ptr != end || value == 0 || value > 65535) return kDefaultServicePort;
  return static_cast<uint16_t>(value);
}

}  // namespace orvane
