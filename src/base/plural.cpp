/*
 * Asks ICU's plural rules for the category of a count, treating an empty locale as English and
 * falling back to "other" whenever ICU fails or gives an empty name.
 */
#include "base/plural.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

namespace orvane {

std::string PluralCategory(std::string_view locale, long long count) {
  const std::string name = locale.empty() ? std::string("en") : std::string(locale);
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::PluralRules> rules(
      icu::PluralRules::forLocale(icu::Locale(name.c_str()), status));
  if (U_FAILURE(status) || !rules) return "other";
  std::string category;
  rules->select(static_cast<double>(count)).toUTF8String(category);
  return category.empty() ? "other" : category;
}

}  // namespace orvane
