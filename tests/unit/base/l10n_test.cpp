/*
 * Checks Localisation against small language files written into an isolated app-data folder: how
 * Text joins numbered pieces of a key and expands escapes and templates, and how the current
 * language comes from the stored setting, the desktop locale or the first section. Missing, empty
 * or unreadable files must give empty names and texts. SetUp calls InitFolders before each test,
 * and settings written with WriteSetting take effect for each Localisation built afterwards.
 */
#include "base/l10n.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

class L10nTest : public ::testing::Test {
 protected:
  void SetUp() override { InitFolders(); }
  std::string LangFile(const std::string& content) const {
    env_.appdata().write("lang.ini", content);
    return (env_.appdata() / "lang.ini").string();
  }

  test::IsolatedEnvironment env_;
};

TEST_F(L10nTest, JoinsPiecesAndExpandsText) {
  // Keys in the file carry a cc_ prefix that Text adds itself and match without case, so "btn_2"
  // finds cc_BTN_2, while "langs", lacking the prefix, is not found.
  Localisation l10n(
      LangFile("[English]\r\n"
               "langs= English  Deutsch \r\n"
               "cc_lines_1=first\r\ncc_lines_2=second\r\n"
               "cc_whole=whole\r\ncc_whole_1=ignored\r\n"
               "cc_gap_1=one\r\ncc_gap_3=three\r\n"
               "cc_hy_1=sensi-\r\ncc_hy_2=tivity\r\n"
               "cc_sp_1=word -\r\ncc_sp_2=next\r\n"
               "cc_one_1=-\r\ncc_one_2=x\r\n"
               "cc_plain_1=a\r\ncc_plain_2=b\r\n"
               "cc_BTN_2=File\r\n"
               "cc_esc=Line one\\nLine two of ${APPNAME}\r\n"
               "cc_empty=\r\n"
               "cc_many_1=1\r\ncc_many_2=2\r\ncc_many_3=3\r\ncc_many_4=4\r\ncc_many_5=5\r\n"
               "cc_many_6=6\r\ncc_many_7=7\r\ncc_many_8=8\r\ncc_many_9=9\r\ncc_many_10=10\r\n"
               "cc_many_11=11\r\n"));
  EXPECT_EQ(l10n.CurrentLanguage(), "English");
  EXPECT_EQ(l10n.DisplayNames(), (std::vector<std::string>{"English", "Deutsch"}));
  struct Case {
    const char* key;
    bool spaces;
    const char* want;
  } cases[] = {
      {"lines", false, "first\nsecond"},
      {"lines", true, "first second"},
      {"whole", false, "whole"},
      {"gap", false, "one"},
      {"hy", true, "sensi-tivity"},
      {"hy", false, "sensi-\ntivity"},
      {"sp", true, "word - next"},
      {"one", true, "- x"},
      {"plain", true, "a b"},
      {"btn_2", false, "File"},
      {"esc", false, "Line one\n\rLine two of Orvane"},
      {"empty", false, ""},
      {"absent", false, ""},
      {"langs", false, ""},
      {"many", true, "1 2 3 4 5 6 7 8 9 10"},
  };
  // Numbered pieces from _1 join with a newline, or a space when spaces is true; a whole key wins
  // over its pieces, a gap stops at the last piece before it, and eleven pieces stop after the
  // tenth. With spaces, a trailing '-' right after a letter joins directly, while "word -" and a
  // lone "-" keep the space; an escaped \n becomes a line feed then a carriage return.
  for (const Case& c : cases) EXPECT_EQ(l10n.Text(c.key, c.spaces), c.want) << c.key;
}

TEST_F(L10nTest, ChoosesTheStoredLanguageOrTheFirst) {
  std::string file = LangFile("[English]\ncc_k=Hello\n[Deutsch]\ncc_k=Hallo\n");
  EXPECT_EQ(Localisation(file).CurrentLanguage(), "English");
  // The stored name matches a section without case, and a name no section has falls back to the
  // first section.
  WriteSetting(cfg::kLanguage, "deutsch");
  Localisation l10n(file);
  EXPECT_EQ(l10n.CurrentLanguage(), "Deutsch");
  EXPECT_EQ(l10n.Text("k"), "Hallo");
  EXPECT_EQ(l10n.LanguageNames(), (std::vector<std::string>{"English", "Deutsch"}));
  WriteSetting(cfg::kLanguage, "Klingon");
  EXPECT_EQ(Localisation(file).CurrentLanguage(), "English");
  l10n.LoadLanguage("English");
  EXPECT_EQ(l10n.Text("k"), "Hello");
}

TEST_F(L10nTest, WithoutStoredLanguageTheDesktopLanguageChooses) {
  std::string file = LangFile(
      "[English]\nlocale=en\ncc_k=Hello\n[German]\nlocale=de\ncc_k=Hallo\n"
      "[French]\nlocale=fr\ncc_k=Bonjour\n");
  // setenv changes this process's environment; an empty LANGUAGE leaves LANG to decide, and
  // "fr:de" then puts French first.
  setenv("LANGUAGE", "", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  Localisation l10n(file);
  EXPECT_EQ(l10n.CurrentLanguage(), "German");
  EXPECT_EQ(l10n.Text("k"), "Hallo");
  setenv("LANGUAGE", "fr:de", 1);
  EXPECT_EQ(Localisation(file).CurrentLanguage(), "French");
  // Once a language is stored, the desktop's no longer counts.
  WriteSetting(cfg::kLanguage, "English");
  EXPECT_EQ(Localisation(file).CurrentLanguage(), "English");
  EXPECT_EQ(ReadSetting(cfg::kLanguage), "English");
}

TEST_F(L10nTest, LargeLanguageKeepsItsLastTexts) {
  std::string content = "[English]\n";
  // About 50 KB of key names: the last key is still found, so reading the section does not stop
  // partway.
  for (int i = 0; i < 2000; ++i)  // some 50 KB of key names
    content +=
        "cc_a_rather_long_key_name_" + std::to_string(i) + "=text " + std::to_string(i) + "\n";
  Localisation l10n(LangFile(content));
  EXPECT_EQ(l10n.Text("a_rather_long_key_name_1999"), "text 1999");
}

TEST_F(L10nTest, MissingOrEmptyFileGivesEmptyTexts) {
  for (const char* content : {"", "no sections at all\n", "\x01\x02\xff\xfe"}) {
    Localisation l10n(LangFile(content));
    EXPECT_EQ(l10n.CurrentLanguage(), "");
    EXPECT_EQ(l10n.Text("k"), "");
  }
  Localisation none((env_.appdata() / "absent.ini").string());
  EXPECT_TRUE(none.LanguageNames().empty());
  EXPECT_EQ(none.Text("btn_4"), "");
}

TEST_F(L10nTest, GlobalTableReadsTheShippedLanguageFile) {
  // ResetL10n rebuilds the global table, which then reads the shipped language file and comes up
  // in English.
  ResetL10n();
  EXPECT_EQ(L10n().CurrentLanguage(), "English");
  EXPECT_EQ(Text("btn_4"), "OK");
}

}  // namespace
}  // namespace orvane
