/*
 * Checks and carries out the panel's viewer password and registration commands. Both arguments are
 * split at ';' into exactly three fields, and each field is checked before anything is written to
 * the settings.
 */
#include "session/account_commands.h"

#include <random>

#include "base/codec.h"
#include "base/settings.h"
#include "base/viewer_account_key.h"
#include "viewer/stored_viewer_digest.h"

namespace orvane {

namespace {

constexpr size_t kDigestBase64Size = 24;

// Every separator starts a new field, so "a;b" gives two fields, "a;" gives "a" and an empty
// field, and an empty text gives one empty field. A count of 3 therefore means exactly two
// separators.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    fields.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return fields;
    start = at + 1;
  }
}

}  // namespace

std::string StoreViewerPassword(std::string_view argument) {
  const auto fields = Split(argument, ';');
  if (fields.size() != 3) return "malformed account command";
  if (fields[0] != "0" && fields[0] != "1") return "unknown account flag";
  static const CharSet kBase64 =
      MakeCharSet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
  // 24 characters is the Base64 length of 16 bytes. The size is checked again after decoding,
  // since 24 characters of this set need not decode to 16 bytes.
  if (fields[1].size() != kDigestBase64Size || !InCharSet(fields[1], kBase64)) {
    return "the password digest is not Base64 text of 16 bytes";
  }
  const std::string digest = Base64Decode(fields[1]);
  if (digest.size() != kViewerAccountDigestSize) return "the password digest is not 16 bytes";
  if (digest == ViewerPasswordDigest("")) return "an empty password is not allowed";
  static const CharSet kNameChars = [] {
    CharSet set;
    // Printable ASCII from '!' to '~', so the name can hold no blank and no control character.
    for (int c = 0x21; c < 0x7F; ++c) set.set(c);
    return set;
  }();
  if (!InCharSet(fields[2], kNameChars) || fields[2].size() > 64) return "invalid account name";
  return SaveViewerPassword(fields[0] == "1", digest, fields[2]);
}

std::optional<ComputerRegistration> ParseRegistration(std::string_view argument) {
  const auto fields = Split(argument, ';');
  if (fields.size() != 3 || fields[0] != "0") return std::nullopt;
  if (!IsValidEmail(fields[1])) return std::nullopt;
  if (!IsValidRegistrationName(fields[2])) return std::nullopt;
  return ComputerRegistration{std::string(fields[1]), std::string(fields[2])};
}

std::optional<std::string> RegisterComputer(const ComputerRegistration& registration,
                                            std::string& error) {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 9);
  // The first digit is drawn from '1'..'9' and the eight others from '0'..'9', so the identifier
  // always has nine digits and no leading zero.
  std::string gateId(1, static_cast<char>('1' + digit(random) % 9));
  while (gateId.size() < 9) gateId.push_back(static_cast<char>('0' + digit(random)));
  // The name is written only after the identifier was written. A failure of either write leaves
  // its reason in error and gives nothing.
  error = WriteSetting(cfg::kGateId, gateId);
  if (error.empty()) error = WriteSetting(cfg::kName, registration.name);
  if (!error.empty()) return std::nullopt;
  return gateId;
}

}  // namespace orvane
