/*
 * Builds a fixed 320 x 240 RGB picture out of JPEG tiles with one TurboJPEG decompressor, which is
 * created once and reused for every tile. A tile that fits inside the canvas is decoded directly
 * into place. Any other tile is decoded into a reusable scratch buffer and only its visible part
 * is copied across.
 */
#include "preview/picture_canvas.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// Tiles are never larger than the canvas; a generous bound keeps a hostile header from sizing a
// huge buffer.
constexpr int kMaxTileSide = 4096;

}  // namespace

PictureCanvas::PictureCanvas()
    : decoder_(tjInitDecompress()), rgb_(size_t{kWidth} * kHeight * kPixelSize, 0) {}

PictureCanvas::~PictureCanvas() {
  if (decoder_) tjDestroy(decoder_);
}

void PictureCanvas::Clear() {
  std::fill(rgb_.begin(), rgb_.end(), 0);
}

bool PictureCanvas::DrawTile(std::string_view jpeg, int x, int y) {
  if (!decoder_ || jpeg.empty()) return false;
  auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  auto size = static_cast<unsigned long>(jpeg.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(decoder_, data, size, &width, &height, &subsampling, &colorspace) != 0)
    return false;
  // The header is checked before anything is sized, so a bad header leaves the buffers as they
  // are.
  if (width <= 0 || height <= 0 || width > kMaxTileSide || height > kMaxTileSide) return false;

  if (x >= 0 && y >= 0 && x + width <= kWidth && y + height <= kHeight) {
    // Fits whole: decode straight into its place.
    uint8_t* at = rgb_.data() + (size_t(y) * kWidth + size_t(x)) * kPixelSize;
    // kPitch makes each decoded row land kWidth pixels further into the canvas.
    return tjDecompress2(decoder_, data, size, at, width, kPitch, height, TJPF_RGB, 0) == 0;
  }
  scratch_.resize(size_t(width) * size_t(height) * kPixelSize);
  if (tjDecompress2(decoder_, data, size, scratch_.data(), width, width * kPixelSize, height,
                    TJPF_RGB, 0) != 0)
    return false;
  // The tile is clipped to the canvas. For x = -16 and width 64, columns 0..47 are copied,
  // starting 16 pixels into each scratch row; a tile entirely outside copies nothing.
  int left = std::max(0, x), right = std::min(kWidth, x + width);
  int top = std::max(0, y), bottom = std::min(kHeight, y + height);
  for (int row = top; row < bottom && left < right; ++row) {
    const uint8_t* from = scratch_.data() + (size_t(row - y) * width + (left - x)) * kPixelSize;
    uint8_t* to = rgb_.data() + (size_t(row) * kWidth + left) * kPixelSize;
    std::memcpy(to, from, size_t(right - left) * kPixelSize);
  }
  return true;
}

}  // namespace orvane
