/*
 * Compresses packed RGB frames to 4:2:0 baseline JPEG through one TurboJPEG compressor and a
 * reused output buffer, then cuts the file into the header and the scan data that the picture
 * stream sends separately. EncodeWhole makes the file, Encode runs it through SplitJpeg, and
 * EncodeToFit repeats Encode at falling qualities, changing quality_ only for the search.
 */
#include "media/jpeg_tile_encoder.h"

#include <turbojpeg.h>

#include <cstdint>

namespace orvane {

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kSof0 = 0xC0;
constexpr uint8_t kSos = 0xDA;

unsigned SegmentLength(const std::string& data, size_t at) {
  return (static_cast<uint8_t>(data[at]) << 8) | static_cast<uint8_t>(data[at + 1]);
}

}  // namespace

bool SplitJpeg(const std::string& jpeg, JpegParts& parts) {
  if (jpeg.size() < 4 || static_cast<uint8_t>(jpeg[0]) != kMarker ||
      static_cast<uint8_t>(jpeg[1]) != kSoi) {
    return false;
  }
  size_t at = 2;
  size_t sofAt = 0;
  // Each segment is 0xFF, a code, and a big-endian length that counts its own two bytes but not
  // the marker. A segment at 20 with length 17 moves at to 39.
  while (at + 4 <= jpeg.size()) {
    if (static_cast<uint8_t>(jpeg[at]) != kMarker) return false;
    const uint8_t code = static_cast<uint8_t>(jpeg[at + 1]);
    const unsigned length = SegmentLength(jpeg, at + 2);
    if (length < 2 || at + 2 + length > jpeg.size()) return false;
    if (code == kSof0) sofAt = at;
    at += 2 + length;
    if (code == kSos) {
      // Here at is the first scan byte. The frame segment must start exactly at kSofOffset, the
      // header must reach kMinHeaderSize, and at least one scan byte must follow.
      if (sofAt != kSofOffset || at < kMinHeaderSize || at >= jpeg.size()) return false;
      parts.header.assign(jpeg, 0, at);
      parts.scan.assign(jpeg, at, std::string::npos);
      return true;
    }
  }
  return false;
}

JpegTileEncoder::JpegTileEncoder(int quality) : handle_(tjInitCompress()), quality_(quality) {}

JpegTileEncoder::~JpegTileEncoder() {
  if (buffer_) tjFree(buffer_);
  if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
}

bool JpegTileEncoder::EncodeWhole(const RgbFrame& frame, std::string& jpeg) {
  if (!handle_ || frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * frame.height * 3) {
    return false;
  }
  // A buffer of the worst-case size for the largest frame seen so far, kept across calls.
  const unsigned long needed = tjBufSize(frame.width, frame.height, TJSAMP_420);
  if (needed > bufferSize_) {
    if (buffer_) tjFree(buffer_);
    buffer_ = tjAlloc(static_cast<int>(needed));
    bufferSize_ = buffer_ ? needed : 0;
    if (!buffer_) return false;
  }
  unsigned long size = bufferSize_;
  // TJFLAG_NOREALLOC keeps TurboJPEG inside buffer_, which was sized by tjBufSize for the worst
  // case; size goes in as the capacity and comes back as the compressed length.
  if (tjCompress2(static_cast<tjhandle>(handle_), frame.pixels.data(), frame.width, 0, frame.height,
                  TJPF_RGB, &buffer_, &size, TJSAMP_420, quality_, TJFLAG_NOREALLOC) != 0) {
    return false;
  }
  jpeg.assign(reinterpret_cast<const char*>(buffer_), size);
  return true;
}

bool JpegTileEncoder::Encode(const RgbFrame& frame, JpegParts& parts) {
  std::string jpeg;
  return EncodeWhole(frame, jpeg) && SplitJpeg(jpeg, parts);
}

bool JpegTileEncoder::EncodeToFit(const RgbFrame& frame, size_t maxScan, JpegParts& parts) {
  constexpr int kMinQuality = 15;
  constexpr int kQualityStep = 20;
  const int wanted = quality_;
  bool fits = false;
  // From 75 the tries are 75, 55, 35 and 15. A start below 15 tries nothing, and a failed encode
  // ends the search, so both cases return false.
  for (int quality = wanted; quality >= kMinQuality && !fits; quality -= kQualityStep) {
    quality_ = quality;
    if (!Encode(frame, parts)) break;
    fits = parts.scan.size() <= maxScan;
  }
  quality_ = wanted;
  return fits;
}

}  // namespace orvane
