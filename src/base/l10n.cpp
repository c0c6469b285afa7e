/*
 * Loads the user-interface texts of one language from a sectioned language file and answers
 * lookups for concurrent readers. Open lists the sections, picks a language and passes it to
 * LoadLanguage, which reads that section into a case-insensitive map. Text builds a key's text
 * from one or more pieces. A shared mutex guards the file name, the language list and the texts:
 * lookups hold it shared, while loading fills new containers outside it and swaps them in under
 * the exclusive lock.
 */
#include "base/l10n.h"

#include <cstdlib>
#include <mutex>

#include "base/desktop_language.h"
#include "base/product.h"
#include "base/settings.h"
#include "platform/profile_file.h"

namespace orvane {
namespace {

std::vector<std::string> SplitAtSpaces(std::string_view s) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t next = s.find(' ', pos);
    if (next == std::string_view::npos) next = s.size();
    // Runs of spaces produce no empty names; "de  en " gives de and en.
    if (next > pos) parts.emplace_back(s.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

void ReplaceEscapedBreaks(std::string& text) {
  // Each escaped break becomes a line feed plus a carriage return. Stepping past the two
  // characters just written keeps the search from scanning them again.
  for (size_t pos = 0; (pos = text.find("\\n", pos)) != std::string::npos; pos += 2)
    text.replace(pos, 2, "\n\r");
}

}  // namespace

Localisation::Localisation(const std::string& languageFile) {
  Open(languageFile);
}

void Localisation::Open(const std::string& languageFile) {
  // Every section and every key is seen, however long the lists of names: a fixed-size name
  // buffer would silently drop the texts at the end of a large language.
  std::vector<std::string> languages = ProfileSections(languageFile);
  // This stays empty when the file has no sections, which leads to loading an empty table.
  std::string chosen;
  if (!languages.empty()) {
    const std::string stored = ReadSetting(cfg::kLanguage);
    std::vector<LanguageSection> sections;
    for (const std::string& name : languages) {
      // The locales matter only while no language is stored: only then are they read.
      sections.push_back(
          {name, stored.empty() ? ProfileRead(languageFile, name, "locale").value_or("") : ""});
    }
    chosen = ChooseLanguage(sections, stored,
                            DesktopLanguages([](const char* name) { return getenv(name); }));
  }
  {
    // file_ must be set before LoadLanguage runs, because LoadLanguage reads the file name from
    // it.
    std::unique_lock lock(mutex_);
    file_ = languageFile;
    languages_ = std::move(languages);
  }
  LoadLanguage(chosen);
}

void Localisation::LoadLanguage(const std::string& name) {
  std::string file;
  {
    std::shared_lock lock(mutex_);
    file = file_;
  }
  ProfileEntries entries;
  // An empty name skips reading, so every lookup then gives empty text.
  if (!name.empty()) entries = ProfileSectionEntries(file, name);
  // Of keys that are equal without regard to case, the first entry met is kept.
  std::map<std::string, std::string, NoCaseLess> texts(entries.begin(), entries.end());
  std::vector<std::string> display;
  if (auto langs = texts.find(std::string_view("langs")); langs != texts.end())
    display = SplitAtSpaces(langs->second);
  // The new texts replace the old ones in one step, so a reader never sees a mix of two languages.
  std::unique_lock lock(mutex_);
  current_ = name;
  displayNames_ = std::move(display);
  texts_ = std::move(texts);
}

std::string Localisation::CurrentLanguage() const {
  std::shared_lock lock(mutex_);
  return current_;
}

std::vector<std::string> Localisation::LanguageNames() const {
  std::shared_lock lock(mutex_);
  return languages_;
}

std::vector<std::string> Localisation::LanguageNamesInFile() const {
  std::string file;
  {
    std::shared_lock lock(mutex_);
    file = file_;
  }
  return ProfileSections(file);
}

std::vector<std::string> Localisation::DisplayNames() const {
  std::shared_lock lock(mutex_);
  return displayNames_;
}

std::vector<std::string> Localisation::DisplayNamesIn(const std::string& language) const {
  std::string file;
  {
    std::shared_lock lock(mutex_);
    file = file_;
  }
  return SplitAtSpaces(ProfileRead(file, language, "langs").value_or(""));
}

std::string Localisation::Locale() const {
  std::shared_lock lock(mutex_);
  // Value expects the caller to hold the lock, so this takes it first.
  return Value("locale");
}

std::string Localisation::Value(std::string_view key) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? std::string() : it->second;
}

std::string Localisation::Text(std::string_view key, bool joinWithSpaces) const {
  std::string prefixed = "cc_" + std::string(key);
  std::string result;
  {
    std::shared_lock lock(mutex_);
    result = Value(prefixed);
    if (result.empty()) {
      // Pieces are read from _1 upward and stop at the first missing one, so a gap hides every
      // later piece.
      for (int n = 1; n <= 10; ++n) {
        std::string piece = Value(prefixed + "_" + std::to_string(n));
        if (piece.empty()) break;
        if (!result.empty()) {
          // For example, "well-" then "known" join as "well-known", while "a -" then "b" join as
          // "a - b".
          bool hyphenated =
              result.size() >= 2 && result.back() == '-' && result[result.size() - 2] != ' ';
          if (!joinWithSpaces)
            result += '\n';
          else if (!hyphenated)
            result += ' ';
        }
        result += piece;
      }
    }
  }
  // Templates and line breaks are expanded on the local copy after the lock is released.
  result = ExpandTemplates(std::move(result));
  ReplaceEscapedBreaks(result);
  return result;
}

Localisation& L10n() {
  // The instance is built on the first call; a function-local static is initialised once even with
  // concurrent callers.
  static Localisation instance(LanguageFilePath());
  return instance;
}

bool ChooseProgramLanguage(std::string_view name, std::string& error) {
  error.clear();
  // LanguageNames returns a copy, so the loop stays valid while LoadLanguage takes the exclusive
  // lock.
  for (const std::string& language : L10n().LanguageNames()) {
    if (!EqualNoCase(language, name)) continue;
    L10n().LoadLanguage(language);
    // The language is already loaded even when storing fails; the error only reports that the
    // choice was not saved.
    error = WriteSetting(cfg::kLanguage, language);
    return true;
  }
  return false;
}

void ResetL10n() {
  L10n().Open(LanguageFilePath());
}

}  // namespace orvane
