#pragma once

#include <string>

#include "media/rgb_frame.h"

namespace orvane {

// A JPEG split where the picture stream wants it: the header (every marker up to and including the
// start-of-scan segment) and the scan data that follows it (entropy-coded data and the end marker).
// The panel keeps one header and appends each tile's scan data to a copy of it, with the tile's
// size written into the start-of-frame segment, which must therefore begin at byte 158.
struct JpegParts {
  std::string header;
  std::string scan;
};

constexpr size_t kSofOffset = 158;
constexpr size_t kMinHeaderSize = 167;

// Splits a baseline JPEG into header and scan data. Fails (returns false) when the markers are
// malformed or the start-of-frame segment is not a baseline one at byte 158.
bool SplitJpeg(const std::string& jpeg, JpegParts& parts);

// Encodes RGB frames to baseline JPEG with TurboJPEG, reusing one compressor and one buffer. All
// pictures it encodes share the same quantisation and Huffman tables for a given quality, so a
// header from one tile serves every tile of that quality.
class JpegTileEncoder {
 public:
  explicit JpegTileEncoder(int quality = 75);
  ~JpegTileEncoder();
  JpegTileEncoder(const JpegTileEncoder&) = delete;
  JpegTileEncoder& operator=(const JpegTileEncoder&) = delete;

  // Encodes the frame; on success parts holds its header and scan data.
  bool Encode(const RgbFrame& frame, JpegParts& parts);
  // Encodes the frame to one whole JPEG file.
  bool EncodeWhole(const RgbFrame& frame, std::string& jpeg);

  // Encodes a tile whose scan data must fit maxScan bytes, lowering the quality from the
  // encoder's own in steps until it does.
  bool EncodeToFit(const RgbFrame& frame, size_t maxScan, JpegParts& parts);

  int quality() const { return quality_; }
  void SetQuality(int quality) { quality_ = quality; }

 private:
  void* handle_ = nullptr;
  unsigned char* buffer_ = nullptr;
  unsigned long bufferSize_ = 0;
  int quality_;
};

}  // namespace orvane
