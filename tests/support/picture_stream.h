#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

// Builders of picture-stream payloads: records of a 16-bit little-endian length, a kind byte and
// data, with JPEG tiles split into the cached header and the scan data.

inline void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

inline std::string Record(uint8_t kind, std::string_view data) {
  std::string out;
  PutU16(out, static_cast<uint16_t>(data.size() + 1));
  out.push_back(static_cast<char>(kind));
  out.append(data);
  return out;
}

inline std::string TileRecord(uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                              std::string_view scan) {
  std::string data;
  for (uint16_t v : {x, y, w, h}) PutU16(data, v);
  data.append(scan);
  return Record(2, data);
}

inline std::string MotionRecord(uint8_t flags, uint8_t l1, uint8_t l2, uint8_t l3, uint8_t l4) {
  return Record(0xFF,
                std::string{static_cast<char>(flags), static_cast<char>(l1), static_cast<char>(l2),
                            static_cast<char>(l3), static_cast<char>(l4)});
}

// A JPEG of a synthetic picture (colour bands and noise-like detail so the size is realistic).
inline std::string MakeJpeg(int width, int height, int seed, int quality = 85) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  uint32_t state = 2166136261u ^ uint32_t(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = uint8_t((x * 255 / width + seed * 40) ^ (state >> 28));
      p[1] = uint8_t((y * 255 / height) ^ ((state >> 20) & 0x1F));
      p[2] = uint8_t(((x / 8 + y / 8) % 2) * 120 + seed * 30 + ((state >> 12) & 0x3F));
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), width, width * 3, height, TJPF_RGB, &out, &size, TJSAMP_420, quality,
              0);
  std::string jpeg(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return jpeg;
}

// Splits a JPEG after its start-of-scan segment: the header (all markers up to the scan) and the
// scan data with the end marker. Both are empty when no start-of-scan segment is found.
struct SplitJpegParts {
  std::string header;
  std::string scan;
};
inline SplitJpegParts SplitJpeg(std::string_view jpeg) {
  size_t at = 2;
  while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
    uint8_t marker = uint8_t(jpeg[at + 1]);
    size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
    size_t end = at + 2 + length;
    if (end > jpeg.size()) break;
    if (marker == 0xDA) return {std::string(jpeg.substr(0, end)), std::string(jpeg.substr(end))};
    at = end;
  }
  return {};
}

// The records of a 320 x 240 four-camera picture: one header record, then one 160 x 120 tile per
// camera (tile i made by MakeJpeg(160, 120, seed + i)).
inline std::vector<std::string> QuadPictureRecords(int seed = 0) {
  std::vector<std::string> records;
  for (int i = 0; i < 4; ++i) {
    SplitJpegParts parts = SplitJpeg(MakeJpeg(160, 120, seed + i));
    if (i == 0) records.push_back(Record(1, parts.header));
    records.push_back(
        TileRecord(uint16_t(i % 2 * 160), uint16_t(i / 2 * 120), 160, 120, parts.scan));
  }
  return records;
}

inline std::string QuadPicturePayload(int seed = 0) {
  std::string payload;
  for (const std::string& record : QuadPictureRecords(seed)) payload += record;
  return payload;
}

}  // namespace orvane::test
