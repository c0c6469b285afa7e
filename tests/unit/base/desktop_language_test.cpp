/*
 * Checks how DesktopLanguages builds a preference list from locale variables read through a lookup
 * function, and how ChooseLanguage picks a section by stored name, then by desktop language, then
 * falls back to the first section.
 */
#include "base/desktop_language.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane {
namespace {

TEST(DesktopLanguages, ReadsLanguageListThenTheFirstSetLocaleVariable) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::vector<std::string> want;
  } cases[] = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, {"fr_FR"}},
      {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "ru_RU"}}, {"ru_RU"}},
      {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, {"de_DE"}},  // empty counts as unset
      {{{"LANGUAGE", "nl_BE:fr::de"}, {"LANG", "en_US"}}, {"nl_BE", "fr", "de", "en_US"}},
      {{{"LANGUAGE", ""}, {"LANG", "C"}}, {"C"}},
  };
  // LANGUAGE comes first, split at ':' with empty pieces dropped, then one value from the first
  // non-empty of LC_ALL, LC_MESSAGES and LANG; a lookup returning nullptr for absent names keeps
  // the real environment out of the test.
  for (const Case& c : cases) {
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(DesktopLanguages(lookup), c.want) << testing::PrintToString(c.env);
  }
}

TEST(ChooseLanguage, StoredChoiceThenDesktopLanguageThenFirstSection) {
  const std::vector<LanguageSection> sections = {{"English", "en"},     {"German", "de"},
                                                 {"Austrian", "de_AT"}, {"Flemish", "nl"},
                                                 {"Russian", "ru"},     {"Unmarked", ""}};
  using List = std::vector<std::string>;
  struct Case {
    const char* stored;
    List desktop;
    const char* want;
  } cases[] = {
      {"", {"de_DE.UTF-8"}, "German"},
      {"", {"de_AT.UTF-8@euro"}, "Austrian"},
      {"", {"de_CH"}, "German"},
      {"", {"DE"}, "German"},
      {"", {"nl_BE.UTF-8"}, "Flemish"},
      {"", {"ru"}, "Russian"},
      {"", {"ja_JP.UTF-8", "ru_RU"}, "Russian"},  // the first language a section has
      {"", {"fr_FR", "ja_JP"}, "English"},
      {"", {"C.UTF-8"}, "English"},
      {"", {"POSIX"}, "English"},
      {"", {"", ".UTF-8", "_"}, "English"},
      {"", {}, "English"},
      {"german", {"ru_RU"}, "German"},  // a stored choice wins over the desktop
      {"Klingon", {"ru_RU"}, "English"},
      {"English", {"de_DE"}, "English"},
  };
  // A stored name matches section names without case and, as Klingon shows, one that matches
  // nothing goes to the first section rather than to the desktop list. Desktop entries lose
  // encoding and modifier, match a section locale in full first (de_AT), then by language alone
  // (de_CH gives de); entries that reduce to nothing never match the empty locale of Unmarked.
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseLanguage(sections, c.stored, c.desktop), c.want)
        << "stored \"" << c.stored << "\", desktop " << testing::PrintToString(c.desktop);
  }
  EXPECT_EQ(ChooseLanguage({}, "", {"de_DE"}), "");
  EXPECT_EQ(ChooseLanguage({}, "German", {}), "");
}

}  // namespace
}  // namespace orvane
