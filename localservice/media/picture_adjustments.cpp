/*
 * Adjusts an RGB frame in place in a fixed order: mirroring, then saturation around each pixel's
 * grey, then contrast and brightness folded into one 256-entry table applied to every byte.
 */
#include "media/picture_adjustments.h"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

int Luma(const uint8_t* p) {
  // The weights sum to 256, so the shift yields a grey in 0..255.
  return (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8;
}

uint8_t Clamp(int v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

void Mirror(RgbFrame& frame) {
  for (int y = 0; y < frame.height; ++y) {
    uint8_t* row = frame.Row(y);
    for (int l = 0, r = frame.width - 1; l < r; ++l, --r) {
      std::swap_ranges(row + l * 3, row + l * 3 + 3, row + r * 3);
    }
  }
}

void Saturate(RgbFrame& frame, int saturation) {
  uint8_t* p = frame.pixels.data();
  const size_t count = static_cast<size_t>(frame.width) * frame.height;
  for (size_t i = 0; i < count; ++i, p += 3) {
    const int grey = Luma(p);
    // At saturation 0 the pixel becomes grey, and at 256 its distance from grey doubles, clamped
    // to 0..255.
    for (int c = 0; c < 3; ++c) p[c] = Clamp(grey + (p[c] - grey) * saturation / 128);
  }
}

int MeanLuma(const RgbFrame& frame) {
  const size_t count = static_cast<size_t>(frame.width) * frame.height;
  if (count == 0) return 128;
  long long sum = 0;
  const uint8_t* p = frame.pixels.data();
  for (size_t i = 0; i < count; ++i, p += 3) sum += Luma(p);
  return static_cast<int>(sum / static_cast<long long>(count));
}

}  // namespace

void ApplyPictureAdjustments(RgbFrame& frame, const PictureAdjustments& adjust) {
  if (adjust.Neutral() ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * frame.height * 3) {
    return;
  }
  if (adjust.mirror) Mirror(frame);
  if (adjust.saturation != PictureAdjustments::kNeutral) Saturate(frame, adjust.saturation);
  const auto contrast = [&adjust](int v) { return (v - 128) * adjust.contrast / 128 + 128; };
  // Mean luma 80 with contrast 192 maps to (80 - 128) * 192 / 128 + 128 = 56, so the offset is 72
  // and the mean lands on 128.
  const int offset = adjust.autoBrightness ? 128 - contrast(MeanLuma(frame))
                                           : adjust.brightness - PictureAdjustments::kNeutral;
  // After mirroring or saturation alone the table would change nothing, so the table pass is
  // skipped.
  if (adjust.contrast == PictureAdjustments::kNeutral && offset == 0) return;
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = Clamp(contrast(v) + offset);
  for (uint8_t& v : frame.pixels) v = table[v];
}

}  // namespace orvane
