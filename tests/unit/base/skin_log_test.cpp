/*
 * Tests the skin loader and the event log. A skin file is a 20-byte title, then a bitmap logo,
 * then an icon. A load also sets the application title that ProductValue reports, so the tests
 * that change it reset it with SetSkinTitle.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "base/event_log.h"
#include "base/product.h"
#include "base/settings.h"
#include "base/skin.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

std::string Sample() {
  std::ifstream in(std::string(ORVANE_TEST_DATA) + "/app/orvane_skin.bin", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The sample is 160 bytes, so the logo starts at byte 20 and the icon starts at byte 90.
constexpr size_t kTitle = 20, kBmp = 70, kIco = 70;  // layout of the sample skin

TEST(Skin, LoadsTitleLogoAndIcon) {
  std::string sample = Sample();
  ASSERT_EQ(sample.size(), kTitle + kBmp + kIco);
  ProductSkin skin;
  EXPECT_TRUE(skin.LoadSkin(std::string(ORVANE_TEST_DATA) + "/app/orvane_skin.bin"));
  EXPECT_TRUE(skin.Loaded());
  EXPECT_EQ(skin.Title(), "Home");
  EXPECT_EQ(ProductValue("PRODUCT_APPTITLE"), "Home - Orvane");
  EXPECT_EQ(skin.LogoBmp(), sample.substr(kTitle, kBmp));
  EXPECT_EQ(skin.IconIco(), sample.substr(kTitle + kBmp));

  // A failed load clears the title, so the app title falls back to the product name alone, while
  // Loaded still reports true.
  EXPECT_FALSE(skin.LoadSkin(std::string(ORVANE_TEST_DATA) + "/app/absent.bin"));
  EXPECT_TRUE(skin.Loaded());
  EXPECT_EQ(skin.Title(), "");
  EXPECT_EQ(ProductValue("PRODUCT_APPTITLE"), "Orvane");
}

TEST(Skin, FileCutAnywhereKeepsWhatWasWhole) {
  std::string sample = Sample();
  test::TempDir dir;
  // Every prefix from 0 to 159 bytes fails to load. A title already whole at 20 bytes is kept, and
  // no image is taken from partial data.
  for (size_t cut = 0; cut < sample.size(); ++cut) {
    dir.write("skin.bin", sample.substr(0, cut));
    ProductSkin skin;
    EXPECT_FALSE(skin.LoadSkin((dir / "skin.bin").string())) << cut;
    EXPECT_EQ(skin.Title(), cut >= kTitle ? "Home" : "") << cut;
    EXPECT_FALSE(skin.HasLogo()) << cut;
    EXPECT_TRUE(skin.IconIco().empty()) << cut;
  }
  SetSkinTitle("");
}

TEST(Skin, TitlePaddingAndZeroWidthBitmap) {
  std::string skinFile = Sample();
  skinFile.replace(0, kTitle, std::string(" \0Ho me\0\0junk\0\0\0\0\0\0\0", kTitle));
  // BMP keeps the 32-bit image width at byte 18 of the file. With that width at 0 the load still
  // succeeds, but it offers no logo and still reads the icon in full.
  skinFile.replace(kTitle + 18, 4, std::string("\0\0\0\0", 4));  // bitmap width 0
  test::TempDir dir;
  dir.write("skin.bin", skinFile);
  ProductSkin skin;
  EXPECT_TRUE(skin.LoadSkin((dir / "skin.bin").string()));
  EXPECT_EQ(skin.Title(), "Ho me");
  EXPECT_FALSE(skin.HasLogo());
  EXPECT_EQ(skin.IconIco().size(), kIco);
  SetSkinTitle("");
}

TEST(EventLog, AppendsOneLinePerCall) {
  test::IsolatedEnvironment env;
  InitFolders();
  EXPECT_TRUE(WriteLog("Main App", "View Galery", kLogInformation));
  EXPECT_TRUE(WriteLog("Check Auth Dialog", "Server registration error", kLogError));
  // Level 7 has no name, so its column stays empty. The CR, the LF and each tab each become one
  // blank, so a single call always writes one line with fixed columns.
  EXPECT_TRUE(WriteLog("src", "odd level\r\nforged\tError\t\tline", 7));
  std::ifstream in(LogFilePath(), std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), {});
  std::regex lines(
      "[^\t\r\n]+\tInformation\t\tMain App - View Galery\r\n"
      "[^\t\r\n]+\tError\t\tCheck Auth Dialog - Server registration error\r\n"
      "[^\t\r\n]+\t\t\tsrc - odd level  forged Error  line\r\n");
  EXPECT_TRUE(std::regex_match(log, lines)) << log;

  std::filesystem::remove(LogFilePath());
  std::filesystem::create_directory(LogFilePath());  // unwritable log
  EXPECT_FALSE(WriteLog("Main App", "lost", kLogWarning));
}

}  // namespace
}  // namespace orvane
