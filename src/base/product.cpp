/*
 * Answers product-table lookups and expands ${NAME} templates in texts. ProductValue upper-cases
 * the name, serves the two title entries from the skin title and all other names from a fixed
 * table. ExpandTemplates calls ProductValue once per template, so a skin title set through
 * SetSkinTitle reaches every expanded title. The skin title is one global guarded by a mutex, so
 * it may be set and read from different threads.
 */
#include "base/product.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace orvane {
namespace {

struct ProductEntry {
  std::string_view name;
  std::string_view value;
};

constexpr ProductEntry kProductTable[] = {
    {"PRODUCT_INTERNAL_NAME", "orvane"},
    {"PRODUCT_EXTERNAL_NAME", "Orvane"},
    {"PRODUCT_HOMEPAGE_URL", kProductHomepageHost},
    {"PRODUCT_WEBSERVICE_URL", kProductWebServiceHost},
    {"PRODUCT_MANUFACTURER_URL", kProductHomepageHost},
    {"PRODUCT_COPYRIGHT", "Copyright (c) 2026 Orvane. All rights reserved."},
    {"PRODUCT_APPNAME", "Orvane"},
    {"PRODUCT_MANUFACTURERNAME", "Orvane"},
    {"PRODUCT_MANUFACTURERNAME_SHORT", "Orvane"},
    {"PRODUCT_PCCLIENT", "Desktop"},
    {"PRODUCT_MOBILECLIENT", "Application"},
    {"PRODUCT_ABOUT_TITLE", "Orvane"},
    {"PRODUCT_ABOUT_TITLE2", "Video from webcams on mobile"},
    {"PRODUCT_VERSION_SUFFIX_BASE", "1 camera"},
    {"PRODUCT_VERSION_SUFFIX_ADVANCED", ""},
};

std::mutex g_skinMutex;
std::string g_skinTitle;

// With skin title "X" this gives "X - Orvane"; without one, just "Orvane".
std::string AppTitle() {
  std::string skin = SkinTitle();
  return skin.empty() ? std::string("Orvane") : skin + " - Orvane";
}

}  // namespace

std::string ProductValue(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // These two names are computed on each call, so a later SetSkinTitle changes them.
  if (upper == "PRODUCT_APPTITLE" || upper == "PRODUCT_APPCAPTION") return AppTitle();
  for (const ProductEntry& e : kProductTable)
    if (e.name == upper) return std::string(e.value);
  return "????????";
}

std::string ExpandTemplates(std::string text) {
  // Every template takes at least three characters, so a text cannot hold more templates than it
  // has characters; the bound stops a skin title that itself holds "${" from expanding forever.
  for (size_t rounds = text.size(); rounds > 0; --rounds) {
    // Each round replaces the first template and searches again from the start, so a value that
    // itself holds a template is expanded in a later round. Example: "${APPNAME} app" becomes
    // "Orvane app" in one round.
    size_t open = text.find("${");
    size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return text;
    // The name is taken as written; ProductValue upper-cases it, so "${appname}" expands as well.
    std::string name = text.substr(open + 2, close - open - 2);
    text.replace(open, close - open + 1, ProductValue("PRODUCT_" + name));
  }
  return text;
}

void SetSkinTitle(std::string title) {
  std::lock_guard lock(g_skinMutex);
  g_skinTitle = std::move(title);
}

std::string SkinTitle() {
  std::lock_guard lock(g_skinMutex);
  return g_skinTitle;
}

}  // namespace orvane
