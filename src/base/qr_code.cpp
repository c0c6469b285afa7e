#include "base/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace orvane {

std::optional<QrCode> MakeQrCode(std::string_view text) {
  if (text.empty()) return std::nullopt;
  struct Free {
    void operator()(QRcode* code) const { QRcode_free(code); }
  };
  const std::unique_ptr<QRcode, Free> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
  if (!code || code->width <= 0) return std::nullopt;
  QrCode result;
  result.size = code->width;
  const size_t modules = static_cast<size_t>(code->width) * code->width;
  result.dark.resize(modules);
  // Bit 0 of each byte is the module's colour; the other bits say what the module is part of.
  for (size_t i = 0; i < modules; ++i) result.dark[i] = (code->data[i] & 1) != 0;
  return result;
}

}  // namespace orvane
