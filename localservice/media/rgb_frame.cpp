#include "media/rgb_frame.h"

#include <algorithm>
#include <cstring>

namespace orvane {

void FillRect(RgbFrame& frame, int x, int y, int w, int h, Rgb colour) {
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = std::min(x + w, frame.width);
  const int y1 = std::min(y + h, frame.height);
  if (x0 >= x1 || y0 >= y1) return;
  // One pixel, doubled by copies across the first row, then the row copied down: a handful of
  // block copies instead of three stores per pixel.
  const size_t rowBytes = static_cast<size_t>(x1 - x0) * 3;
  uint8_t* first = frame.Row(y0) + static_cast<size_t>(x0) * 3;
  first[0] = colour.r;
  first[1] = colour.g;
  first[2] = colour.b;
  for (size_t filled = 3; filled < rowBytes; filled *= 2) {
    std::memcpy(first + filled, first, std::min(filled, rowBytes - filled));
  }
  for (int row = y0 + 1; row < y1; ++row) {
    std::memcpy(frame.Row(row) + static_cast<size_t>(x0) * 3, first, rowBytes);
  }
}

}  // namespace orvane
