#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Host names of the product web site and of the online web service (bare, without scheme).
inline constexpr std::string_view kProductHomepageHost = "www.orvane.example";
inline constexpr std::string_view kProductWebServiceHost = "api.orvane.example";

// The product table: the value of an entry such as "PRODUCT_APPNAME" (names compared after
// upper-casing); "????????" for an unknown name.
std::string ProductValue(std::string_view name);

// Replaces each ${NAME} by ProductValue("PRODUCT_" + NAME). Expansion stops as soon as the first
// '}' of the text does not follow its first "${", so such a text keeps the rest unexpanded.
std::string ExpandTemplates(std::string text);

// The title suffix from the skin file; empty without skin. It prefixes PRODUCT_APPTITLE.
void SetSkinTitle(std::string title);
std::string SkinTitle();

}  // namespace orvane
