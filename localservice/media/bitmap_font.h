#pragma once

#include <string_view>

#include "media/rgb_frame.h"

namespace orvane {

// A built-in 5 x 7 font for the captions of the simulated cameras: digits, upper-case letters and a
// few signs. Lower-case letters are drawn in upper case; other characters as '?'.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;

// Draws text with its top-left corner at (x, y), each font pixel as a scale x scale square, clipped
// to the frame. Returns the x just past the last glyph.
int DrawText(RgbFrame& frame, int x, int y, std::string_view text, int scale, Rgb colour);

// Width in pixels of text drawn at the given scale.
int TextWidth(std::string_view text, int scale);

}  // namespace orvane
