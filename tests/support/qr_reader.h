#pragma once

#include <string>

#include "support/program_runner.h"

namespace orvane::test {

// What a QR code in the picture file says, as Debian's zbarimg reads it off the picture (one code;
// its bytes as they are, without the line end after them); empty when it finds none.
inline std::string ReadQrCode(const std::string& picturePath) {
  const ProgramResult result = RunProgram("zbarimg", {"--quiet", "--raw", "-Sbinary", picturePath});
  std::string text = result.exitCode == 0 ? result.out : std::string();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace orvane::test
