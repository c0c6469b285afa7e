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

// Fixed names shared with other copies of the panel and with the local service.
inline constexpr char kSingleInstanceMutexName[] = "62931E8B_8AAE_4aa6_B06C_D8CB09F9A664_cp_mutex";
inline constexpr char kRestartMutexName[] =
    "62931E8B_8AAE_4aa6_B06C_D8CB09F9A664_wait4restart_mutex";
inline constexpr char kMainWindowClass[] = "TFMain";
inline constexpr char kServiceWindowClass[] =
    "Class62931E8B_8AAE_4aa6_B06C_D8CB09F9A664LocalService";
inline constexpr std::string_view kPanelTitleFragments[] = {"Orvane", "Quillon Vista"};
inline constexpr char kServiceProgramName[] = "orvane_server";

// The product identifier sent when a desktop is bound.
inline constexpr const char* kProductIdentifier = "OVD";
// The built-in credentials that may look an account up by e-mail without its password; the panel
// sends them and the account service accepts them.
inline constexpr const char* kServiceUser = "service";
inline constexpr const char* kGuestAccessCode = "g7Kx-2mQa-9vRt";

}  // namespace orvane
