/*
 * Tests PictureCanvas::DrawTile, which decodes a JPEG tile into a fixed RGB canvas at a given
 * offset, clips the parts past its edges, and fails on data that does not decode.
 */
#include "preview/picture_canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "support/picture_stream.h"

namespace orvane {
namespace {

TEST(PictureCanvasTest, DecodesTilesIntoPlaceAndClipsAtTheEdges) {
  PictureCanvas canvas;
  std::string tile = test::MakeJpeg(160, 120, 3, 95);
  ASSERT_TRUE(canvas.DrawTile(tile, 160, 120));
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &canvas.Rgb()[(size_t(y) * PictureCanvas::kWidth + x) * 3];
    return int(p[0]) + int(p[1]) + int(p[2]);
  };
  EXPECT_EQ(pixel(10, 10), 0) << "outside the tile stays untouched";
  // The tile drawn at 160,120 with size 160x120 covers x 160–319 and y 120–239, so 250,200 lies
  // inside it and 10,10 does not.
  EXPECT_GT(pixel(250, 200), 0);

  PictureCanvas clipped;
  EXPECT_TRUE(clipped.DrawTile(tile, 250, -60));  // mostly outside
  // Drawn at 250,-60 the tile covers x 250–409 and y -60–59, so pixel 260,0 of a 320-wide canvas
  // lies in its visible part.
  EXPECT_GT(clipped.Rgb()[(0 * 320 + 260) * 3 + 2], 0);
  EXPECT_FALSE(clipped.DrawTile("not a jpeg", 0, 0));
  EXPECT_FALSE(clipped.DrawTile(tile.substr(0, 100), 0, 0));
}

}  // namespace
}  // namespace orvane
