#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvane {

// Each language named in its own words, so that someone stuck in a language they cannot read still
// finds their own: entry i of language i's langs list (`displayNamesIn` gives a language's list).
// Empty where that list is too short.
std::vector<std::string> OwnLanguageNames(
    const std::vector<std::string>& languages,
    const std::function<std::vector<std::string>(const std::string&)>& displayNamesIn);

// The entries of the language list on the general page: one per language of the language file, in
// file order, each named by the display name at its position in `displayNames` (OwnLanguageNames),
// or by the section name where that list is too short or the name empty. `current` is the entry of
// the current language (names compared without case), -1 when it is not among them.
struct LanguageChoices {
  std::vector<std::string> entries;
  int current = -1;
};
LanguageChoices MakeLanguageChoices(const std::vector<std::string>& languages,
                                    const std::vector<std::string>& displayNames,
                                    const std::string& currentLanguage);

// The language of entry `index` of a list made from `offered`, when the language file still holds
// it (`inFile`: the file's languages now); empty when the index is beyond the list or the language
// has gone from the file since the list was made.
std::string LanguageOfEntry(const std::vector<std::string>& offered, int index,
                            const std::vector<std::string>& inFile);

// The list is offered only when there is a choice.
inline bool OffersLanguageChoice(const LanguageChoices& choices) {
  return choices.entries.size() > 1;
}

}  // namespace orvane
