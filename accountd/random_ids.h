#pragma once

#include <string>
#include <string_view>

namespace orvane::accountd {

// prefix + 2 * bytes lower-case hex digits from the system's secure random source, for ids and
// desktop signatures: unguessable, and plain characters in a URL path.
std::string RandomId(std::string_view prefix, size_t bytes = 12);

}  // namespace orvane::accountd
