/*
 * Checks MakeQrCode by encoding sample texts, drawing each code as a PGM picture and decoding it
 * with a separate reader. The test therefore compares the text that comes back rather than the
 * module patterns. It also checks that empty and oversized inputs yield no code.
 */
#include "base/qr_code.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/qr_reader.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// The code as a grey-scale picture (PGM) with the quiet zone and 4 pixels a module.
std::string WritePicture(const QrCode& code, const std::string& path) {
  constexpr int kScale = 4, kQuiet = 4;
  // For the 25-module code below, the side is (25 + 2 × 4) × 4 = 132 pixels.
  const int side = (code.size + 2 * kQuiet) * kScale;
  // Every pixel starts white and only dark modules are painted, so the four-module quiet zone
  // stays white.
  std::string pixels(static_cast<size_t>(side) * side, '\xFF');
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int mx = x / kScale - kQuiet, my = y / kScale - kQuiet;
      if (mx >= 0 && my >= 0 && mx < code.size && my < code.size && code.Dark(mx, my)) {
        pixels[static_cast<size_t>(y) * side + x] = 0;
      }
    }
  }
  std::ofstream(path, std::ios::binary) << "P5\n" << side << ' ' << side << "\n255\n" << pixels;
  return path;
}

TEST(QrCode, ReadersGetBackWhatWasEncoded) {
  test::TempDir dir;
  const std::string texts[] = {
      "https://192.168.1.20:8554/",
      "https://[2001:db8::7]:8554/",
      "https://kamera-\xC3\xBC.local:8554/",  // bytes beyond ASCII
      "https://10.0.0.5:8554/" + std::string(600, 'x'),
  };
  for (const std::string& text : texts) {
    const auto code = MakeQrCode(text);
    ASSERT_TRUE(code) << text;
    EXPECT_EQ(code->dark.size(), static_cast<size_t>(code->size) * code->size);
    // The same file is overwritten for each text, and each picture is read back before the next
    // one is written.
    EXPECT_EQ(test::ReadQrCode(WritePicture(*code, (dir / "code.pgm").string())), text);
  }
  // A side of 25 modules is version 2, which shows that the encoder chooses the smallest size that
  // fits the text.
  EXPECT_EQ(MakeQrCode("https://192.168.1.20:8554/")->size, 25)
      << "the smallest version holding it";
}

TEST(QrCode, NothingForEmptyOrTooLongTexts) {
  EXPECT_FALSE(MakeQrCode(""));
  EXPECT_FALSE(MakeQrCode(std::string(4000, 'x')));  // beyond version 40 at level M
}

}  // namespace
}  // namespace orvane
