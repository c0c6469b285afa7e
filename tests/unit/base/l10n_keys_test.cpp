#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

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

// Keys defined more than once in one section, as "section key (lines a, b)". Only the first of
// them counts when texts are looked up, so a second one is a text nobody sees. Names compare
// without case, as lookups do.
std::vector<std::string> DuplicateKeys(std::istream& in) {
  std::vector<std::string> found;
  std::string section;
  std::map<std::string, int> seen;  // lower-cased key -> line
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line;
      seen.clear();
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    key.erase(key.find_last_not_of(" \t") + 1);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto [at, fresh] = seen.emplace(key, number);
    if (!fresh) {
      found.push_back(section + " " + key + " (lines " + std::to_string(at->second) + ", " +
                      std::to_string(number) + ")");
    }
  }
  return found;
}

TEST(LanguageFile, NoKeyIsDefinedTwiceInASection) {
  std::ifstream in(fs::path(ORVANE_SOURCE_DIR) / "data/orvane_lang.ini", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(DuplicateKeys(in), std::vector<std::string>{});

  std::istringstream planted(
      "; a = comment\n[English]\ncc_a=1\ncc_b=2\nCC_A =3\n[Other]\ncc_a=4\ncc_b=5\r\ncc_b=6\n");
  EXPECT_EQ(DuplicateKeys(planted),
            (std::vector<std::string>{"[English] cc_a (lines 3, 5)", "[Other] cc_b (lines 8, 9)"}));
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
