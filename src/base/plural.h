#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The plural category of a count in a language, as the Unicode CLDR rules name them: "zero", "one",
// "two", "few", "many" or "other" (Russian: 1 and 21 "one", 2-4 and 22 "few", 5-20 "many").
// `locale` is a language code such as "ru" or "de_AT" (the language file's locale key); an empty
// one counts as English. A language the rules do not know gives "other".
std::string PluralCategory(std::string_view locale, long long count);

}  // namespace orvane
