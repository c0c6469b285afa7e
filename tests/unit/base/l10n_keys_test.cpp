#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/l10n.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Literal keys in calls `Text("key"...)` and in `ORVANE_TEXT_KEY("key")`.
void CollectKeys(const std::string& source, std::set<std::string>& keys) {
  for (std::string_view marker : {"Text(", "ORVANE_TEXT_KEY("}) {
    for (size_t at = source.find(marker); at != std::string::npos;
         at = source.find(marker, at + 1)) {
      if (at > 0 && IsNameChar(source[at - 1])) continue;  // setText(, OtherText(
      size_t pos = at + marker.size();
      while (pos < source.size() && std::isspace(static_cast<unsigned char>(source[pos]))) ++pos;
      if (pos >= source.size() || source[pos] != '"') continue;
      size_t end = source.find('"', pos + 1);
      if (end != std::string::npos) keys.insert(source.substr(pos + 1, end - pos - 1));
    }
  }
}

TEST(LanguageFile, EnglishHasEveryKeyTheCodeLooksUp) {
  std::set<std::string> keys;
  const fs::path root = ORVANE_SOURCE_DIR;
  for (const char* folder : {"src"}) {
    ASSERT_TRUE(fs::is_directory(root / folder)) << root / folder;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& p = entry.path();
      if (p.extension() != ".cpp" && p.extension() != ".h") continue;
      if (p == root / "src/base/l10n.h") continue;  // its usage example is no lookup
      std::ifstream in(p, std::ios::binary);
      CollectKeys(std::string((std::istreambuf_iterator<char>(in)), {}), keys);
    }
  }
  ASSERT_GT(keys.size(), 50u) << "the scan found too few keys to be reading the sources";
  Localisation l10n((root / "data/orvane_lang.ini").string());
  l10n.LoadLanguage("English");
  for (const std::string& key : keys)
    EXPECT_FALSE(l10n.Text(key).empty()) << "no English text for key \"" << key << "\"";
}

TEST(LanguageFile, ScannerFindsCallsAndMarkers) {
  std::set<std::string> keys;
  CollectKeys(
      "Text(\"a_1\"); L10n().Text( \"b_2\", true); x.setText(\"no\"); "
      "kTable[] = {ORVANE_TEXT_KEY(\"c_3\")}; Text(variable);",
      keys);
  EXPECT_EQ(keys, (std::set<std::string>{"a_1", "b_2", "c_3"}));
}

}  // namespace
}  // namespace orvane
