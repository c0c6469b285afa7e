#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The user name and password of an HTTP Basic Authorization header; false when it is absent, over
// 4 KiB or not of that form.
bool ParseBasicCredentials(std::string_view header, std::string& user, std::string& password);

}  // namespace orvane
