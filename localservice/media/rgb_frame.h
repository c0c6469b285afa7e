#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// A picture of packed 8-bit RGB pixels, rows top to bottom without padding.
struct RgbFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  void Resize(int w, int h) {
    width = w;
    height = h;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 3; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 3; }
};

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

// Fills the rectangle [x, x + w) x [y, y + h), clipped to the frame.
void FillRect(RgbFrame& frame, int x, int y, int w, int h, Rgb colour);

}  // namespace orvane
