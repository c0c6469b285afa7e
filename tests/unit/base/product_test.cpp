/*
 * Checks ${NAME} template expansion and the application title built from a skin title. The skin
 * title is global state, so the title test clears it at both its start and its end.
 */
#include "base/product.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Names match without case, and unknown names become question marks. Once a stray '}' appears,
// that template and every later one are left as written. An unclosed '${' also stays as text.
TEST(Product, ExpandTemplates) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"Welcome to ${APPNAME}!", "Welcome to Orvane!"},
      {"${appname}", "Orvane"},
      {"${NOSUCH}", "????????"},
      {"${PCCLIENT} and ${MOBILECLIENT}", "Desktop and Application"},
      {"a } b ${APPNAME}", "a } b ${APPNAME}"},
      {"${APPNAME} then } and ${APPNAME}", "Orvane then } and ${APPNAME}"},
      {"open ${APPNAME", "open ${APPNAME"},
      {"${VERSION_SUFFIX_ADVANCED}x", "x"},
      {"${HOMEPAGE_URL}", "www.orvane.example"},
      {"${WEBSERVICE_URL}", "api.orvane.example"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTemplates(c.text), c.want) << c.text;
}

TEST(Product, AppTitleCarriesTheSkinTitle) {
  SetSkinTitle("");
  EXPECT_EQ(ProductValue("PRODUCT_APPTITLE"), "Orvane");
  SetSkinTitle("Home");
  EXPECT_EQ(ProductValue("product_apptitle"), "Home - Orvane");
  EXPECT_EQ(ProductValue("PRODUCT_APPCAPTION"), "Home - Orvane");
  // A skin title holding a template cannot make the expansion run forever.
  SetSkinTitle("${APPTITLE}");
  // A skin title of "${APPTITLE}" would expand into itself; the call must still return, and with
  // non-empty text, rather than loop.
  EXPECT_FALSE(ExpandTemplates("${APPTITLE}").empty());
  SetSkinTitle("");
}

}  // namespace
}  // namespace orvane
