#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Snapshots are saved with this JPEG quality.
inline constexpr int kSnapshotQuality = 95;

// Encodes a picture of 8-bit RGB pixels (pitch bytes per row) as a JPEG; empty on failure.
std::string EncodeJpegRgb(const uint8_t* pixels, int width, int height, int pitch, int quality);

// Writes bytes to a file, replacing it whole (a link at its name is replaced, never written
// through); returns an error text, empty on success.
std::string WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace orvane
