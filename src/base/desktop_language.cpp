/*
 * Gathers the desktop's wanted languages from the environment and matches them against the
 * language file's sections. DesktopLanguages builds the ordered list; ChooseLanguage tries the
 * stored choice first, then that list, then falls back to the first section.
 */
#include "base/desktop_language.h"

#include "platform/no_case.h"

namespace orvane {
namespace {

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

// "de_AT.UTF-8@euro" -> "de_AT": the code set and the modifier say nothing about the language.
std::string_view WithoutCodeSet(std::string_view locale) {
  return locale.substr(0, locale.find_first_of(".@"));
}

const LanguageSection* Find(const std::vector<LanguageSection>& sections, std::string_view locale) {
  if (locale.empty()) return nullptr;
  for (const LanguageSection& section : sections) {
    if (EqualNoCase(section.locale, locale)) return &section;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> DesktopLanguages(const EnvironmentLookup& lookup) {
  std::vector<std::string> languages;
  if (const char* list = lookup("LANGUAGE"); IsSet(list)) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      // Empty entries are skipped: "de::fr:" yields "de" and "fr".
      if (colon != 0) languages.emplace_back(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  // Only the first variable that is set is used, with LC_ALL ahead of LC_MESSAGES and LC_MESSAGES
  // ahead of LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = lookup(name); IsSet(value)) {
      languages.emplace_back(value);
      break;
    }
  }
  return languages;
}

std::string ChooseLanguage(const std::vector<LanguageSection>& sections, std::string_view stored,
                           const std::vector<std::string>& desktopLanguages) {
  if (sections.empty()) return {};
  if (!stored.empty()) {
    for (const LanguageSection& section : sections) {
      if (EqualNoCase(section.name, stored)) return section.name;
    }
    // A stored name that matches no section falls back to the first section, without looking at
    // the desktop languages.
    return sections.front().name;
  }
  for (const std::string& desktop : desktopLanguages) {
    const std::string_view locale = WithoutCodeSet(desktop);
    const LanguageSection* found = Find(sections, locale);
    // Then the language alone: "pt_BR" tries "pt_BR" and then "pt". An empty locale, as left by
    // ".UTF-8", matches nothing.
    if (found == nullptr) found = Find(sections, locale.substr(0, locale.find('_')));
    if (found != nullptr) return found->name;
  }
  return sections.front().name;
}

}  // namespace orvane
