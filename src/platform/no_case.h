#pragma once

#include <strings.h>

#include <algorithm>
#include <string_view>

namespace orvane {

// ASCII comparison without regard to case, as INI names and list entries are compared.
inline int CompareNoCase(std::string_view a, std::string_view b) {
  int c = strncasecmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Orders texts without regard to case; usable with std::string_view lookups in maps and sets.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

}  // namespace orvane
