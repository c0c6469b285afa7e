#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A language of the language file: its section name and its locale code ("de", "pt_BR").
struct LanguageSection {
  std::string name;
  std::string locale;
};

// The desktop's languages, most wanted first: the entries of LANGUAGE (a colon-separated list),
// then the first of LC_ALL, LC_MESSAGES and LANG that is set. Empty values count as unset.
// `lookup` returns the value of an environment variable, or nullptr.
using EnvironmentLookup = std::function<const char*(const char*)>;
std::vector<std::string> DesktopLanguages(const EnvironmentLookup& lookup);

// The language to load: the section named by the stored choice (without regard to case), or the
// first section when the stored name is none of them. With no stored choice, the first desktop
// language that a section's locale matches picks it: "de_AT.UTF-8" matches a section of locale
// "de_AT" before one of locale "de". Else the first section; empty when there are no sections.
std::string ChooseLanguage(const std::vector<LanguageSection>& sections, std::string_view stored,
                           const std::vector<std::string>& desktopLanguages);

}  // namespace orvane
