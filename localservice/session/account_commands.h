#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The viewer password command's argument: flag "0" or "1", ";", the Base64 text of the 16-byte
// password digest, ";", the account name. On success the password is stored (see
// viewer/stored_viewer_digest.h) and the result is empty; otherwise it is the reason and the
// password stored before stays. The digest of the empty password is refused.
std::string StoreViewerPassword(std::string_view argument);

// The registration command's argument: "0;" + e-mail + ";" + name.
struct ComputerRegistration {
  std::string email;
  std::string name;
};
// Nothing when the argument is malformed, the e-mail is not valid or the name is empty or holds
// characters the panel refuses.
std::optional<ComputerRegistration> ParseRegistration(std::string_view argument);

// Registers this computer: stores a fresh gate identifier in [Gate] GateId and the name in
// [Gate] Name. Gives the identifier, or nothing (with the reason) when the settings file cannot be
// written.
std::optional<std::string> RegisterComputer(const ComputerRegistration& registration,
                                            std::string& error);

}  // namespace orvane
