/*
 * Tests the picture pieces: FillRect clipping, JPEG splitting and tile rebuilding, picture-stream
 * records, and the rendered demo scene with the motion detector. Scene renders a demo camera's
 * frame at a given size and moment, so tests can pick moving or resting phases. DecodedSize
 * decodes a JPEG with the test decoder and reports its size. JpegTileEncoder splits a picture into
 * a header and a scan, and RebuildTileJpeg joins a header with another tile's scan at a stated
 * size, so one header can serve tiles of other sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "capture/scene_renderer.h"
#include "media/jpeg_tile_encoder.h"
#include "media/picture_stream.h"
#include "motion/motion_detector.h"
#include "support/tile_decoder.h"

namespace orvane {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::system_clock;

RgbFrame Scene(int index, int w, int h, Clock::time_point when) {
  RgbFrame frame;
  frame.Resize(w, h);
  RenderScene(frame, WebcamStyle(index), "Demo camera " + std::to_string(index + 1), when);
  return frame;
}

// The size a JPEG decodes to, or {-1, -1} when it is not a valid picture.
std::pair<int, int> DecodedSize(const std::string& jpeg) {
  const auto picture = test::DecodeJpeg(jpeg);
  return picture ? std::make_pair(picture->width, picture->height) : std::make_pair(-1, -1);
}

// Every pixel inside the rectangle clipped to the frame takes the colour; nothing else changes.
TEST(FillRect, PaintsExactlyTheClippedRectangle) {
  struct Case {
    int x, y, w, h;
  };
  // Cases cover negative corners, rectangles running past the right or bottom edge, ones wholly
  // outside, and zero or negative widths, which paint nothing.
  const Case cases[] = {{0, 0, 7, 5},  {2, 1, 3, 2}, {-3, -2, 5, 4}, {5, 3, 9, 9},
                        {6, 4, 1, 1},  {1, 0, 1, 5}, {7, 0, 2, 2},   {0, 5, 3, 3},
                        {-9, 1, 4, 2}, {2, 2, 0, 2}, {2, 2, -3, 2},  {0, 2, 7, 1}};
  const Rgb paint{200, 100, 50};
  for (const Case& c : cases) {
    RgbFrame frame;
    frame.Resize(7, 5);
    std::fill(frame.pixels.begin(), frame.pixels.end(), uint8_t{9});
    FillRect(frame, c.x, c.y, c.w, c.h, paint);
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        // Inside is judged on the unclipped rectangle, and the loop bounds do the clipping. So any
        // write outside the 7 x 5 frame, or any miss inside it, breaks the check.
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        const uint8_t* p = frame.Row(y) + x * 3;
        const std::array<uint8_t, 3> expected =
            inside ? std::array<uint8_t, 3>{paint.r, paint.g, paint.b}
                   : std::array<uint8_t, 3>{9, 9, 9};
        ASSERT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), expected)
            << "rect " << c.x << "," << c.y << " " << c.w << "x" << c.h << " at " << x << "," << y;
      }
    }
  }
}

TEST(JpegTileEncoder, TilesRebuiltFromAnotherTilesHeaderDecode) {
  const auto now = Clock::now();
  JpegTileEncoder encoder;
  JpegParts big, small, other;
  ASSERT_TRUE(encoder.Encode(Scene(0, 320, 240, now), big));
  ASSERT_TRUE(encoder.Encode(Scene(1, 160, 120, now), small));
  ASSERT_TRUE(encoder.Encode(Scene(2, 160, 120, now), other));

  ASSERT_GE(big.header.size(), kMinHeaderSize);
  // The frame header sits at the fixed kSofOffset, and its marker there is the baseline
  // start-of-frame.
  EXPECT_EQ(static_cast<uint8_t>(big.header[kSofOffset]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(big.header[kSofOffset + 1]), 0xC0);
  // A start-of-scan segment for three components is 14 bytes with its marker. The second byte of
  // the last 14 is its marker code.
  EXPECT_EQ(static_cast<uint8_t>(big.header[big.header.size() - 14 + 1]), 0xDA)
      << "the header ends with the start-of-scan segment of three components";
  // Each scan keeps the end-of-image marker.
  EXPECT_EQ(big.scan.substr(big.scan.size() - 2), "\xFF\xD9");
  // The scan must fit within the tile scan limit so it can go into a tile record.
  EXPECT_LE(big.scan.size(), kMaxTileScan);

  // The header of a 320 x 240 picture serves 160 x 120 tiles and the other way round.
  EXPECT_EQ(DecodedSize(test::RebuildTileJpeg(big.header, 160, 120, small.scan)),
            std::make_pair(160, 120));
  // A rebuilt tile decodes at the size it is given, whichever picture's header it borrows.
  EXPECT_EQ(DecodedSize(test::RebuildTileJpeg(small.header, 160, 120, other.scan)),
            std::make_pair(160, 120));
  EXPECT_EQ(DecodedSize(test::RebuildTileJpeg(small.header, 320, 240, big.scan)),
            std::make_pair(320, 240));
}

TEST(JpegTileEncoder, SplitRejectsMalformedJpeg) {
  JpegTileEncoder encoder;
  std::string good;
  ASSERT_TRUE(encoder.EncodeWhole(Scene(0, 160, 120, Clock::now()), good));
  JpegParts parts;
  // The valid whole JPEG must split, so the failures below come from each change alone.
  ASSERT_TRUE(SplitJpeg(good, parts));

  std::string badLength = good;
  badLength[4] = '\x7F';  // the first segment now claims to run past the end
  std::string shifted = good;
  shifted.insert(20, std::string("\xFF\xFE\x00\x04xy", 6));  // a comment moves the frame segment
  // Rejected: empty input, a bare start marker, a JPEG cut at 100 bytes, one missing its first
  // byte, a bad segment length, and one whose frame segment is no longer at kSofOffset.
  const std::string cases[] = {"",        "\xFF\xD8", good.substr(0, 100), good.substr(1),
                               badLength, shifted};
  for (const std::string& jpeg : cases) {
    EXPECT_FALSE(SplitJpeg(jpeg, parts)) << jpeg.size();
  }
}

TEST(PictureStream, RecordsCarryLengthKindAndData) {
  std::string stream;
  ASSERT_TRUE(AppendHeaderRecord(stream, "HDR"));
  ASSERT_TRUE(AppendTileRecord(stream, 160, 120, 160, 120, "scan"));
  AppendMotionRecord(stream, MotionRecord{0x05, {10, 0, 99, 100}});
  // The expected bytes are the three records in the order they were appended, compared exactly.
  const std::string expected = std::string("\x04\x00\x01HDR", 6) +
                               std::string("\x0D\x00\x02\xA0\x00\x78\x00\xA0\x00\x78\x00", 11) +
                               "scan" + std::string("\x06\x00\xFF\x05\x0A\x00\x63\x64", 8);
  EXPECT_EQ(stream, expected);

  // A record never exceeds the 15-bit length.
  EXPECT_TRUE(AppendHeaderRecord(stream, std::string(kMaxRecordLength - 1, 'x')));
  const size_t before = stream.size();
  EXPECT_FALSE(AppendHeaderRecord(stream, std::string(kMaxRecordLength, 'x')));
  EXPECT_FALSE(AppendTileRecord(stream, 0, 0, 1, 1, std::string(kMaxTileScan + 1, 'x')));
  // Refused appends leave the stream unchanged, so a caller may go on after a false return.
  EXPECT_EQ(stream.size(), before);
}

TEST(SceneAndMotion, MovingShapesAreSeenAndRestingOnesAreNot) {
  // A moment at the start of a moving phase of camera 0 (its cycle has no offset).
  const long long cycleStart = 1'700'000'016'000LL / kSceneCycleMs * kSceneCycleMs;
  const Clock::time_point moving{milliseconds(cycleStart + 1000)};
  const Clock::time_point resting{milliseconds(cycleStart + kSceneMovingMs + 1000)};

  MotionDetector detector;
  // The first Feed after construction or Reset has no earlier frame and returns 0.
  EXPECT_EQ(detector.Feed(Scene(0, 80, 60, moving)), 0)
      << "nothing to compare the first frame with";
  // 400 ms into the moving phase the score passes 20.
  EXPECT_GT(detector.Feed(Scene(0, 80, 60, moving + milliseconds(400))), 20);

  // Reset drops the stored frame, so the resting frames are not compared with a moving one.
  detector.Reset();
  detector.Feed(Scene(0, 80, 60, resting));
  // Only the clock may change while the shapes rest.
  EXPECT_LT(detector.Feed(Scene(0, 80, 60, resting + milliseconds(1000))), 20);

  // Cameras look different from each other.
  EXPECT_NE(Scene(0, 160, 120, moving).pixels, Scene(1, 160, 120, moving).pixels);

  RgbFrame tiny;
  tiny.Resize(4, 4);
  // A 4 x 4 frame scores 0.
  EXPECT_EQ(detector.Feed(tiny), 0);
}

}  // namespace
}  // namespace orvane
