/*
 * Builds the general page's language list. OwnLanguageNames asks each language for its own name,
 * MakeLanguageChoices turns those names into entries and finds the current one, and
 * LanguageOfEntry maps a chosen index back to a language still in the file.
 */
#include "options/language_choice.h"

#include "platform/no_case.h"

namespace orvane {

std::vector<std::string> OwnLanguageNames(
    const std::vector<std::string>& languages,
    const std::function<std::vector<std::string>(const std::string&)>& displayNamesIn) {
  std::vector<std::string> names;
  for (size_t i = 0; i < languages.size(); ++i) {
    const std::vector<std::string> own = displayNamesIn(languages[i]);
    // Position i of language i's own list is taken; for example, the name for the third language
    // is entry 2 of that language's list.
    names.push_back(i < own.size() ? own[i] : std::string());
  }
  return names;
}

LanguageChoices MakeLanguageChoices(const std::vector<std::string>& languages,
                                    const std::vector<std::string>& displayNames,
                                    const std::string& currentLanguage) {
  LanguageChoices choices;
  for (size_t i = 0; i < languages.size(); ++i) {
    const bool named = i < displayNames.size() && !displayNames[i].empty();
    choices.entries.push_back(named ? displayNames[i] : languages[i]);
    // Only the first case-insensitive match becomes current.
    if (choices.current < 0 && EqualNoCase(languages[i], currentLanguage))
      choices.current = static_cast<int>(i);
  }
  return choices;
}

std::string LanguageOfEntry(const std::vector<std::string>& offered, int index,
                            const std::vector<std::string>& inFile) {
  if (index < 0 || index >= static_cast<int>(offered.size())) return {};
  for (const std::string& language : inFile) {
    // Returns the file's spelling, which may differ in case from the offered one.
    if (EqualNoCase(language, offered[index])) return language;
  }
  return {};
}

}  // namespace orvane
