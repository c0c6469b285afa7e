/*
 * Decodes JPEGs into RGB frames of a requested size with one TurboJPEG decompressor kept for the
 * object's life. Size reads only the header, and Decode relies on it. Decode picks the cheapest
 * scaling that still covers the wanted size. An exact match is decoded straight into the caller's
 * frame; anything else goes into the reused scaled_ frame and is then resampled with DrawScaled.
 */
#include "media/jpeg_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace orvane {

// handle_ stays null when TurboJPEG cannot start; Size then returns false, and so does Decode.
JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
  if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
}

bool JpegDecoder::Size(std::string_view jpeg, int& width, int& height) {
  int subsampling = 0;
  int colourspace = 0;
  return handle_ && !jpeg.empty() &&
         tjDecompressHeader3(static_cast<tjhandle>(handle_),
                             reinterpret_cast<const unsigned char*>(jpeg.data()),
                             static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                             &colourspace) == 0 &&
         width > 0 && height > 0;
}

bool JpegDecoder::Decode(std::string_view jpeg, int width, int height, RgbFrame& frame) {
  int sourceWidth = 0;
  int sourceHeight = 0;
  if (width <= 0 || height <= 0 || !Size(jpeg, sourceWidth, sourceHeight)) return false;
  // The smallest scaled size that still covers the wanted size.
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  int decodedWidth = sourceWidth;
  int decodedHeight = sourceHeight;
  for (int i = 0; factors && i < count; ++i) {
    const int w = TJSCALED(sourceWidth, factors[i]);
    const int h = TJSCALED(sourceHeight, factors[i]);
    // Scaling factors above one give a larger area and never win, so a source smaller than the
    // wanted size is decoded whole and enlarged by DrawScaled. Example: a 1280 x 720 source wanted
    // at 320 x 240 decodes at 3/8 as 480 x 270, since 1/4 gives only 180 rows.
    if (w >= width && h >= height && w * h < decodedWidth * decodedHeight) {
      decodedWidth = w;
      decodedHeight = h;
    }
  }
  const bool exact = decodedWidth == width && decodedHeight == height;
  // Pitch 0 in the call below means rows packed at width times 3 bytes, as the frame holds them.
  RgbFrame& target = exact ? frame : scaled_;
  target.Resize(decodedWidth, decodedHeight);
  if (tjDecompress2(static_cast<tjhandle>(handle_),
                    reinterpret_cast<const unsigned char*>(jpeg.data()),
                    static_cast<unsigned long>(jpeg.size()), target.pixels.data(), decodedWidth, 0,
                    decodedHeight, TJPF_RGB, 0) != 0) {
    return false;
  }
  if (!exact) {
    frame.Resize(width, height);
    DrawScaled(scaled_, frame, 0, 0, width, height);
  }
  return true;
}

void DrawScaled(const RgbFrame& source, RgbFrame& target, int x, int y, int w, int h) {
  if (source.width <= 0 || source.height <= 0 || w <= 0 || h <= 0) return;
  const int y0 = std::max(y, 0);
  const int y1 = std::min(y + h, target.height);
  const int x0 = std::max(x, 0);
  const int x1 = std::min(x + w, target.width);
  // At equal size each clipped row is copied whole instead of pixel by pixel.
  if (w == source.width && h == source.height) {
    for (int row = y0; row < y1; ++row) {
      std::memcpy(target.Row(row) + x0 * 3, source.Row(row - y) + (x0 - x) * 3,
                  static_cast<size_t>(x1 - x0) * 3);
    }
    return;
  }
  for (int row = y0; row < y1; ++row) {
    // Nearest row: target row 100 of 240, drawn from 270 source rows, reads source row 112.
    const uint8_t* from = source.Row((row - y) * source.height / h);
    uint8_t* to = target.Row(row) + x0 * 3;
    for (int col = x0; col < x1; ++col, to += 3) {
      const uint8_t* p = from + static_cast<size_t>((col - x) * source.width / w) * 3;
      to[0] = p[0];
      to[1] = p[1];
      to[2] = p[2];
    }
  }
}

}  // namespace orvane
