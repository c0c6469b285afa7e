#pragma once

#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/no_case.h"

// Texts of the user interface come from orvane_lang.ini (program folder), one section per
// language. Key k is stored as cc_k, or split over cc_k_1 ... cc_k_10. Inside a text, the two
// characters \n are a line break and ${NAME} a product value.
//
// Every key that the code looks up must exist in the English section; a test scans src/ and
// localservice/ for them. It finds literal keys in calls Text("key") and Text("key", ...). A key
// used through a variable (from a table, or built at run time) must be listed in the sources with
// ORVANE_TEXT_KEY("key"), which is the key itself as a string literal, e.g.
//   constexpr const char* kDayKeys[] = {ORVANE_TEXT_KEY("shd_day1"), ORVANE_TEXT_KEY("shd_day2")};
// Keys built by appending to a prefix cannot be found; list each full key with ORVANE_TEXT_KEY.
//
// Windows apply their texts in one routine that the language switch runs again. Fonts are the
// window's concern: each window prepares its fonts at the start of that routine.
#define ORVANE_TEXT_KEY(key) key

namespace orvane {

class Localisation {
 public:
  // Reads the language names of `languageFile` and loads the language stored in [Desktop] lang of
  // the settings, or the first language when the file has no such section. While no language is
  // stored, the desktop's language chooses the section by its `locale` key (ChooseLanguage).
  explicit Localisation(const std::string& languageFile);

  // Starts again from `languageFile` as the constructor does.
  void Open(const std::string& languageFile);

  // Makes `name` the current language and reads its texts.
  void LoadLanguage(const std::string& name);

  std::string CurrentLanguage() const;
  std::vector<std::string> LanguageNames() const;  // section names, in file order
  // The section names the file holds now, read again: it may have changed since it was opened.
  std::vector<std::string> LanguageNamesInFile() const;
  std::vector<std::string> DisplayNames() const;  // the langs list of the current language
  // The langs list of `language`'s own section as the file holds it now: every language named in
  // that language.
  std::vector<std::string> DisplayNamesIn(const std::string& language) const;
  std::string Locale() const;  // the locale code of the current language ("de"), may be empty

  // The text of a key; empty when the key is absent. Pieces cc_k_1 ... are joined with a line
  // break, or with a space when joinWithSpaces (no space after a hyphen that follows a non-space).
  std::string Text(std::string_view key, bool joinWithSpaces = false) const;

 private:
  std::string Value(std::string_view key) const;  // caller holds the lock

  std::string file_;
  mutable std::shared_mutex mutex_;
  std::vector<std::string> languages_;
  std::string current_;
  std::vector<std::string> displayNames_;
  std::map<std::string, std::string, NoCaseLess> texts_;
};

// The program's localisation table; opened from LanguageFilePath() on first use.
Localisation& L10n();
// The user's choice of language: makes `name` (found without regard to case) the program's
// language and stores it in [Desktop] lang. False, changing nothing, when the language file has no
// such language; `error` gets the error of storing the choice, empty when it was stored.
bool ChooseProgramLanguage(std::string_view name, std::string& error);
// Opens the program's table again (after the folders or the settings changed).
void ResetL10n();

inline std::string Text(std::string_view key) {
  return L10n().Text(key);
}
inline std::string Text(std::string_view key, bool joinWithSpaces) {
  return L10n().Text(key, joinWithSpaces);
}

}  // namespace orvane
