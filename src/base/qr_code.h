#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

// A QR code as a square of modules, without the quiet zone around it.
struct QrCode {
  int size = 0;            // modules per side
  std::vector<bool> dark;  // row by row, size * size
  bool Dark(int x, int y) const { return dark[static_cast<size_t>(y) * size + x]; }
};

// The QR code of `text` as bytes, with error correction level M in the smallest version that holds
// it; nothing when the text is empty or too long for any version.
std::optional<QrCode> MakeQrCode(std::string_view text);

}  // namespace orvane
