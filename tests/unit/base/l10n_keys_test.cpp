/*
 * Checks the shipped data/orvane_lang.ini against itself and against the sources: no key defined
 * twice in one section, every other section holding each English key with the same line breaks and
 * ${...} templates and a langs list naming every section, and an English text for every literal
 * key the code in src looks up. Each helper is also run on a small planted input whose expected
 * findings show that the scanner itself still detects faults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "base/l10n.h"
#include "platform/profile_file.h"
#include "support/temp_dir.h"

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
      // A name character before the marker means another function such as setText, so the hit is
      // skipped.
      if (at > 0 && IsNameChar(source[at - 1])) continue;  // setText(, OtherText(
      size_t pos = at + marker.size();
      while (pos < source.size() && std::isspace(static_cast<unsigned char>(source[pos]))) ++pos;
      // Only literal keys can be checked, so a call with a variable, as in Text(variable), is
      // passed over; spaces after the parenthesis are allowed.
      if (pos >= source.size() || source[pos] != '"') continue;
      size_t end = source.find('"', pos + 1);
      if (end != std::string::npos) keys.insert(source.substr(pos + 1, end - pos - 1));
    }
  }
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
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
    // A header line is stored whole, brackets included, which is why findings read "[English]
    // cc_a", and each header empties seen because duplicates count only within one section.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line;
      seen.clear();
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    // Trailing blanks are trimmed so "CC_A =3" meets cc_a; for an all-blank key find_last_not_of
    // returns npos, and npos + 1 wraps to 0 so the whole key is erased.
    key.erase(key.find_last_not_of(" \t") + 1);
    key = Lower(std::move(key));
    // emplace keeps the first line number, so a finding names both the first definition and the
    // repeat.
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

  // In the planted text cc_a and CC_A collide within [English], cc_b collides within [Other]
  // although one of its lines ends in \r, and cc_a in [Other] is new because seen was cleared at
  // the header.
  std::istringstream planted(
      "; a = comment\n[English]\ncc_a=1\ncc_b=2\nCC_A =3\n[Other]\ncc_a=4\ncc_b=5\r\ncc_b=6\n");
  EXPECT_EQ(DuplicateKeys(planted),
            (std::vector<std::string>{"[English] cc_a (lines 3, 5)", "[Other] cc_b (lines 8, 9)"}));
}

// What a translation must keep of a text: its line breaks and its product templates.
std::string Escapes(std::string_view text) {
  std::vector<std::string> found;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    // The two characters backslash and n mark a line break; pos skips the second so it is not
    // examined again.
    if (text.compare(pos, 2, "\\n") == 0) {
      found.emplace_back("\\n");
      ++pos;
    } else if (text.compare(pos, 2, "${") == 0) {
      const size_t end = text.find('}', pos);
      if (end == std::string_view::npos) break;
      found.emplace_back(text.substr(pos, end - pos + 1));
      pos = end;
    }
  }
  // Sorting lets a translation reorder its templates; the planted English cc_a text gives
  // "${APPNAME} \n" since '$' sorts before the backslash.
  std::sort(found.begin(), found.end());
  std::string joined;
  for (const std::string& escape : found) joined += (joined.empty() ? "" : " ") + escape;
  return joined;
}

// How every other section of a language file differs from its English section: keys it lacks,
// keys English does not have, texts whose escapes differ, and a langs list that does not name
// every section. This is the list of what a translator still has to do.
std::vector<std::string> TranslationGaps(const std::string& file) {
  std::vector<std::string> gaps;
  const std::vector<std::string> sections = ProfileSections(file);
  std::map<std::string, std::string> english;  // lower-cased key -> value
  for (const auto& [key, value] : ProfileSectionEntries(file, "English"))
    english.emplace(Lower(key), value);
  if (english.empty()) return {"no [English] section"};
  for (const std::string& section : sections) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : ProfileSectionEntries(file, section))
      texts.emplace(Lower(key), value);
    const std::string where = "[" + section + "] ";
    // The langs check runs for English too: its value is counted in whitespace-separated words
    // against the number of sections, so the planted Flemish "Engels Nederlands" gives 2 of 3.
    const auto langs = texts.find("langs");
    if (langs != texts.end()) {
      std::istringstream names(langs->second);
      const auto count = std::distance(std::istream_iterator<std::string>(names), {});
      if (count != static_cast<std::ptrdiff_t>(sections.size())) {
        gaps.push_back(where + "langs names " + std::to_string(count) + " of " +
                       std::to_string(sections.size()) + " languages");
      }
    }
    if (section == "English") continue;
    // english is a map ordered by lower-cased key, so each section's findings come out in key
    // order after its langs finding, as the planted expectation lists them.
    for (const auto& [key, value] : english) {
      const auto text = texts.find(key);
      if (text == texts.end()) {
        gaps.push_back(where + "lacks " + key + "=" + value);
      } else if (Escapes(text->second) != Escapes(value)) {
        gaps.push_back(where + key + " has escapes \"" + Escapes(text->second) + "\", English \"" +
                       Escapes(value) + "\"");
      }
    }
    for (const auto& [key, value] : texts) {
      if (english.count(key) == 0) gaps.push_back(where + "has " + key + ", English does not");
    }
  }
  return gaps;
}

TEST(LanguageFile, EveryLanguageHasTheEnglishKeysWithTheirEscapes) {
  EXPECT_EQ(TranslationGaps((fs::path(ORVANE_SOURCE_DIR) / "data/orvane_lang.ini").string()),
            std::vector<std::string>{});

  test::TempDir dir;
  // German writes CC_A in upper case and swaps the order of its templates yet has no findings;
  // Flemish drops a line break, a template and a key, and adds one English lacks.
  dir.write("lang.ini",
            "[English]\nlangs=English German Dutch\ncc_a=One\\nTwo ${APPNAME}\ncc_b=B\n"
            "cc_c=${APPNAME} and ${APPTITLE}\n"
            "[German]\nlangs=Englisch Deutsch Niederl\xc3\xa4ndisch\nCC_A=Eins\\nZwei ${APPNAME}\n"
            "cc_c=${APPTITLE} und ${APPNAME}\ncc_b=B\n"
            "[Flemish]\nlangs=Engels Nederlands\ncc_a=Een Twee ${APPNAME}\ncc_c=${APPNAME}\n"
            "cc_old=Oud\n");
  EXPECT_EQ(TranslationGaps((dir / "lang.ini").string()),
            (std::vector<std::string>{
                "[Flemish] langs names 2 of 3 languages",
                "[Flemish] cc_a has escapes \"${APPNAME}\", English \"${APPNAME} \\n\"",
                "[Flemish] lacks cc_b=B",
                "[Flemish] cc_c has escapes \"${APPNAME}\", English \"${APPNAME} ${APPTITLE}\"",
                "[Flemish] has cc_old, English does not",
            }));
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
  // Without this floor a wrong root folder or a broken scanner would find nothing, and the loop
  // below would pass without checking anything.
  ASSERT_GT(keys.size(), 50u) << "the scan found too few keys to be reading the sources";
  Localisation l10n((root / "data/orvane_lang.ini").string());
  l10n.LoadLanguage("English");
  // Text gives an empty string for an absent key, so a key whose English text is empty fails here
  // as well.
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
