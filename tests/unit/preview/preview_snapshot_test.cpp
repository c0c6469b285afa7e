/*
 * Tests EncodeJpegRgb, which turns packed RGB rows with a given row stride and quality into JPEG
 * bytes or an empty string on bad input, and WriteFileBytes, which returns an empty string on
 * success and an error text otherwise.
 */
#include "preview/preview_snapshot.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/jpeg_decode.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(PreviewSnapshot, EncodesAFaithfulJpeg) {
  constexpr int w = 320, h = 240;
  std::vector<uint8_t> rgb(w * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &rgb[(y * w + x) * 3];
      // Red and green ramps with a blue step at half width make a swapped channel or a wrong size
      // show up as a large mean difference.
      px[0] = static_cast<uint8_t>(x * 255 / w);
      px[1] = static_cast<uint8_t>(y * 255 / h);
      px[2] = x < w / 2 ? 40 : 200;
    }
  }
  const std::string jpeg = EncodeJpegRgb(rgb.data(), w, h, w * 3, kSnapshotQuality);
  ASSERT_GT(jpeg.size(), 2u);
  // Every JPEG starts with these two marker bytes.
  EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");

  const auto back = test::DecodeJpeg(jpeg);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, w);
  EXPECT_EQ(back->height, h);
  ASSERT_EQ(back->rgb.size(), rgb.size());
  EXPECT_LT(test::MeanDifference(back->rgb, rgb), 2.0);  // quality 95 stays close to the source
}

TEST(PreviewSnapshot, RefusesNonsenseInput) {
  uint8_t px[12] = {};
  EXPECT_TRUE(EncodeJpegRgb(nullptr, 2, 2, 6, 95).empty());
  EXPECT_TRUE(EncodeJpegRgb(px, 0, 2, 6, 95).empty());
  // A stride of 5 is shorter than a row of two RGB pixels, which takes 6 bytes.
  EXPECT_TRUE(EncodeJpegRgb(px, 2, 2, 5, 95).empty());
}

TEST(PreviewSnapshot, WriteReportsFailure) {
  test::TempDir dir;
  EXPECT_EQ(WriteFileBytes((dir / "a.jpg").string(), "abc"), "");
  EXPECT_EQ(dir.read("a.jpg"), "abc");
  // A second write replaces the file rather than appending to it.
  EXPECT_EQ(WriteFileBytes((dir / "a.jpg").string(), "x"), "");
  EXPECT_EQ(dir.read("a.jpg"), "x");
  // A missing parent folder makes the write fail with a message.
  EXPECT_NE(WriteFileBytes((dir / "missing" / "a.jpg").string(), "abc"), "");
}

}  // namespace
}  // namespace orvane
