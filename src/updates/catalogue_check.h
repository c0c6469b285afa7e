#pragma once

#include <cstddef>
#include <string>

namespace orvane {

inline constexpr size_t kMaxCatalogueBytes = 16u << 20;

// Whether a downloaded camera-model catalogue may replace the installed one: at most
// kMaxCatalogueBytes, well-formed XML, and at least one manufacturer with a named model. Returns
// why not, empty when it may.
std::string CatalogueProblem(const std::string& path);

}  // namespace orvane
