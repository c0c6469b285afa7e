#pragma once

#include <string_view>

#include "media/rgb_frame.h"

namespace orvane {

// Decodes JPEG pictures with TurboJPEG, reusing one decompressor.
class JpegDecoder {
 public:
  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // The picture's size from its header; false when it is no JPEG.
  bool Size(std::string_view jpeg, int& width, int& height);
  // Decodes into a frame of exactly the given size: at the smallest reduction TurboJPEG offers
  // that is still at least that size, then resampled to it when needed.
  bool Decode(std::string_view jpeg, int width, int height, RgbFrame& frame);

 private:
  void* handle_ = nullptr;
  RgbFrame scaled_;
};

// Copies the source into the target with its top-left corner at (x, y), resampled (nearest pixel)
// to w x h and clipped to the target.
void DrawScaled(const RgbFrame& source, RgbFrame& target, int x, int y, int w, int h);

}  // namespace orvane
