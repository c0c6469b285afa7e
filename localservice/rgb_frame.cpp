/*
 * Fills a rectangle of an RGB frame with one colour, clipped to the frame; a rectangle wholly
 * outside it or of non-positive size changes nothing.
 */
#include "rgb_frame.h"

#include <algorithm>

namespace orvane {

void FillRect(RgbFrame& frame, int x, int y, int w, int h, Rgb colour) {
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = std::min(x + w, frame.width);
  const int y1 = std::min(y + h, frame.height);
  for (int row = y0; row < y1; ++row) {
    uint8_t* p = frame.Row(row) + x0 * 3;
    for (int col = x0; col < x1; ++col, p += 3) {
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

}  // namespace orvane
