#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Text for an HTML or XML element or attribute value: markup characters and quotes escaped,
// control characters (not allowed in XML) other than tab and line feed dropped.
std::string MarkupText(std::string_view text);

}  // namespace orvane
