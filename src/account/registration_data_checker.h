#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Checks the texts of the registration form (trimmed by the caller) before they go into the PR
// command, whose fields are separated by ';'. The first failing check decides.
class RegistrationDataChecker {
 public:
  enum class Verdict { kValid, kNameInvalid, kEmailInvalid, kEmailsDiffer };

  RegistrationDataChecker(std::string_view name, std::string_view email,
                          std::string_view retypedEmail);

  Verdict Check() const;
  // The language key of the verdict's message; empty when valid.
  static std::string_view MessageKey(Verdict verdict);

 private:
  std::string name_;
  std::string email_;
  std::string retypedEmail_;
};

// The PR command that registers this computer with the given (checked) e-mail and name.
std::string RegistrationCommand(std::string_view email, std::string_view name);

}  // namespace orvane
