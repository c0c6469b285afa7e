#pragma once

#include <cstdint>

namespace orvane {

// What the service draws on each tile of a live picture, and what the panel must leave alone when
// it draws its marks over the tiles.

// The motion level the service sends for a slot without a camera; the panel draws no mark there.
inline constexpr uint8_t kEmptySlotMotionLevel = 255;

// The service writes on the tiles in a font of 7-pixel glyphs, doubled on tiles 320 or more wide.
constexpr int TileTextScale(int tileWidth) {
  return tileWidth >= 320 ? 2 : 1;
}

// Every tile carries two dark strips: the camera's name along its top and the date and time along
// its bottom, each this high.
constexpr int TileStripHeight(int tileWidth) {
  return 11 * TileTextScale(tileWidth);
}

}  // namespace orvane
