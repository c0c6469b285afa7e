#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/jpeg_decode.h"

namespace orvane::test {

// What the panel does with a tile: a copy of the cached header with the tile's size written into
// the start-of-frame segment, followed by the tile's scan data.
inline std::string RebuildTileJpeg(std::string header, int width, int height,
                                   std::string_view scan) {
  header[163] = static_cast<char>(height >> 8);
  header[164] = static_cast<char>(height & 0xFF);
  header[165] = static_cast<char>(width >> 8);
  header[166] = static_cast<char>(width & 0xFF);
  return header.append(scan);
}

// Reads picture replies as the panel does: keeps the JPEG header of the last kind-1 record,
// rebuilds each tile from it (the tile's size written into the start-of-frame segment, the scan
// data appended) and decodes the result. Records and tiles it could not use are counted as faults.
// The little-endian 32-bit number at a place in a reply.
inline uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Mean blue minus mean red of RGB pixels: the test cameras' scenes are bluish, the picture of a
// camera without a signal grey.
inline int Blueness(const std::vector<uint8_t>& rgb) {
  long blue = 0, red = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    red += rgb[i];
    blue += rgb[i + 2];
  }
  return rgb.empty() ? 0 : static_cast<int>((blue - red) / static_cast<long>(rgb.size() / 3));
}

// Whether rows [top, top + rows) of an RGB picture `width` wide look like one of the strips the
// service draws over each tile: mostly dark, with light text on it.
inline bool LooksLikeStrip(const std::vector<uint8_t>& rgb, int width, int top, int rows) {
  size_t dark = 0, light = 0, all = 0;
  for (int y = top; y < top + rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      if (at + 2 >= rgb.size()) return false;
      const int high = std::max({rgb[at], rgb[at + 1], rgb[at + 2]});
      dark += high < 64;
      light += high > 180;
      ++all;
    }
  }
  return all > 0 && dark * 10 >= all * 7 && light * 50 >= all;
}

class PictureReader {
 public:
  struct Tile {
    int x = 0, y = 0, width = 0, height = 0;
    bool decoded = false;
    std::vector<uint8_t> rgb;
  };

  // The played frame's records: index (-1 when none came) and capture time.
  struct FrameTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  };

  std::vector<Tile> tiles;
  std::string motion;  // the 8 bytes of the last motion record
  int64_t frameIndex = -1;
  std::optional<FrameTime> frameTime;
  int faults = 0;

  void Read(const std::string& payload) {
    size_t at = 0;
    while (at < payload.size()) {
      if (payload.size() - at < 3) {
        ++faults;
        return;
      }
      const size_t length = U16(payload, at);
      const uint8_t kind = static_cast<uint8_t>(payload[at + 2]);
      if (length == 0 || length > 32767 || at + 2 + length > payload.size()) {
        ++faults;
        return;
      }
      const std::string data = payload.substr(at + 3, length - 1);
      if (kind == 1) {
        header_ = data;
      } else if (kind == 2) {
        if (header_.size() < 167 || data.size() < 8) {
          ++faults;
        } else {
          tiles.push_back(Decode(data));
        }
      } else if (kind == 0 && data.size() == 5 && data[0] == 4) {
        frameIndex = static_cast<int64_t>(U16(data, 1) | U16(data, 3) << 16);
      } else if (kind == 0 && data.size() == 10 && data[0] != 4) {
        frameTime = FrameTime{static_cast<int>(U16(data, 1)),
                              uint8_t(data[3]),
                              uint8_t(data[4]),
                              uint8_t(data[5]),
                              uint8_t(data[6]),
                              uint8_t(data[7]),
                              static_cast<int>(U16(data, 8))};
      } else if (kind == 0xFF) {
        motion = payload.substr(at);
        if (motion.size() != 8) ++faults;
      } else {
        ++faults;
      }
      at += 2 + length;
    }
  }

 private:
  static size_t U16(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
  }

  Tile Decode(const std::string& data) {
    Tile tile;
    tile.x = static_cast<int>(U16(data, 0));
    tile.y = static_cast<int>(U16(data, 2));
    tile.width = static_cast<int>(U16(data, 4));
    tile.height = static_cast<int>(U16(data, 6));
    std::optional<RgbPicture> picture = DecodeJpegOfSize(
        RebuildTileJpeg(header_, tile.width, tile.height, data.substr(8)), tile.width, tile.height);
    tile.decoded = picture.has_value();
    if (tile.decoded) tile.rgb = std::move(picture->rgb);
    if (!tile.decoded) ++faults;
    return tile;
  }

  std::string header_;
};

}  // namespace orvane::test
