/*
 * Validates the registration form's name and e-mail before RegistrationCommand joins them into one
 * ';'-separated command. The checks run in order: name, e-mail shape, e-mail match.
 */
#include "account/registration_data_checker.h"

#include <algorithm>
#include <cctype>

#include "base/codec.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "servicelink/command_catalogue.h"

namespace orvane {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

RegistrationDataChecker::RegistrationDataChecker(std::string_view name, std::string_view email,
                                                 std::string_view retypedEmail)
    : name_(name), email_(email), retypedEmail_(retypedEmail) {}

RegistrationDataChecker::Verdict RegistrationDataChecker::Check() const {
  static const CharSet kEmailChars = MakeCharSet("-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_~");
  // Control characters and line breaks are outside the name's set, so no text that passes can break
  // the command.
  if (!IsValidRegistrationName(name_)) return Verdict::kNameInvalid;
  const std::string upper = Upper(email_);
  if (!InCharSet(upper, kEmailChars) || upper.find('@') == std::string::npos ||
      upper.find('.') == std::string::npos) {
    return Verdict::kEmailInvalid;
  }
  if (Lower(email_) != Lower(retypedEmail_)) return Verdict::kEmailsDiffer;
  return Verdict::kValid;
}

std::string_view RegistrationDataChecker::MessageKey(Verdict verdict) {
  switch (verdict) {
    case Verdict::kNameInvalid:
      return ORVANE_TEXT_KEY("reg_14");
    case Verdict::kEmailInvalid:
      return ORVANE_TEXT_KEY("reg_6");
    case Verdict::kEmailsDiffer:
      return ORVANE_TEXT_KEY("reg_20");
    case Verdict::kValid:
      break;
  }
  return {};
}

std::string RegistrationCommand(std::string_view email, std::string_view name) {
  // Nothing separates the command prefix from the e-mail, and only a ';' separates e-mail from
  // name. The texts are not escaped, so callers pass ones Check accepted.
  return std::string(cmd::kRegisterDesktop) + std::string(email) + ";" + std::string(name);
}

}  // namespace orvane
