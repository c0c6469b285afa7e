#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servicelink/preview_composer.h"
#include "support/picture_stream.h"
#include "support/spy_link.h"

namespace orvane {
namespace {

using test::Record;
using test::TileRecord;

// A header template of the minimum size whose picture-size bytes are recognisable.
std::string Header(size_t size = PreviewComposer::kMinHeaderSize) {
  std::string h(size, '\x11');
  return h;
}

struct ComposerFixture : ::testing::Test {
  test::SpyLink link;
  std::vector<std::string> queued;
  std::vector<std::string> motion;
  PreviewComposer composer{link, [this](const std::string& c) { queued.push_back(c); },
                           [this](std::string_view r) { motion.emplace_back(r); }};
};

TEST_F(ComposerFixture, TilesAreRebuiltFromTheTemplateAndHandedOverOneByOne) {
  struct Seen {
    std::string tile;
    intptr_t x, y;
  };
  std::vector<Seen> seen;
  link.SetHandler([&](const test::SpyLink::Message& m) {
    if (m.code == WM_PICTURE_TILE)
      seen.push_back({composer.PendingTile(), intptr_t(m.wParam), m.lParam});
    return intptr_t{0};
  });
  std::string payload = Record(1, Header()) + TileRecord(160, 0, 0x0140, 0x00F0, "AB") +
                        TileRecord(0xFFF6, 120, 16, 8, "xyz") + test::MotionRecord(5, 1, 2, 3, 4);
  composer.StartLive(0);
  composer.PictureReply(payload, 1);

  ASSERT_EQ(seen.size(), 2u);
  std::string first = Header();
  first[163] = 0x00, first[164] = char(0xF0), first[165] = 0x01, first[166] = 0x40;
  EXPECT_EQ(seen[0].tile, first + "AB");
  EXPECT_EQ(seen[0].x, 160);
  EXPECT_EQ(seen[0].y, 0);
  EXPECT_EQ(seen[1].tile.substr(PreviewComposer::kMinHeaderSize), "xyz");
  EXPECT_EQ(seen[1].x, -10) << "positions are 16-bit values, sign-extended";
  ASSERT_EQ(motion.size(), 1u);
  EXPECT_EQ(motion[0], test::MotionRecord(5, 1, 2, 3, 4));
  EXPECT_FALSE(composer.IsReady()) << "a type-1 part leaves the picture incomplete";
  EXPECT_EQ(link.Count(WM_PICTURE_DONE), 0u);

  composer.PictureReply("", 4);
  EXPECT_TRUE(composer.IsReady());
  EXPECT_EQ(link.Count(WM_PICTURE_DONE), 1u);
}

TEST_F(ComposerFixture, MalformedRecordsStopTheWalkWithoutTouchingReady) {
  const std::string tile = TileRecord(0, 0, 8, 8, "scan");
  struct Case {
    const char* name;
    std::string payload;
    size_t tiles;  // tiles handed over before the walk stopped
  };
  std::string pastEnd = Record(1, Header()) + tile;
  pastEnd[pastEnd.size() - tile.size()] += 1;  // tile length one more than there is
  std::string negative = Record(1, Header()) + std::string("\x00\x80\x02", 3) + std::string(40, 0);
  const std::vector<Case> cases = {
      {"tile without header", tile, 0},
      {"header too short for the picture size", Record(1, Header(166)) + tile, 0},
      {"record runs past the payload", pastEnd, 0},
      {"zero length", std::string("\x00\x00\x02", 3) + tile, 0},
      {"negative length", negative, 0},
      {"tile record shorter than its position", Record(1, Header()) + Record(2, "1234567"), 0},
      {"trailing bytes after a tile", Record(1, Header()) + tile + "\x01\x00", 1},
      {"frame index record too short", Record(1, Header()) + tile + Record(0, "\x04\x01"), 1},
      {"frame time record too short", Record(0, std::string("\x01\xE8\x07\x01", 4)), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewComposer fresh(link, [](const std::string&) {}, {});
    fresh.StartPlayback("ref", 1, false);
    fresh.PictureReply("", 1);
    link.Clear();
    fresh.PictureReply(c.payload, 4);
    EXPECT_EQ(link.Count(WM_PICTURE_TILE), c.tiles);
    EXPECT_EQ(link.Count(WM_PICTURE_DONE), 0u);
    EXPECT_FALSE(fresh.IsReady());
  }
}

TEST_F(ComposerFixture, FrameRecordsUpdateTheOpenPlayback) {
  composer.PictureReply(Record(0, std::string("\x04\x07\x00\x00\x00", 5)), 4);  // no playback yet
  composer.StartPlayback("cam1_20261212", 2, false);
  auto playback = composer.Playback();
  ASSERT_TRUE(playback);
  std::string time("\x01\xEA\x07\x0C\x0C\x0D\x05\x09\x2C\x01", 10);     // 2026-12-12 13:05:09.300
  std::string badTime("\x01\xEA\x07\x02\x1E\x0D\x05\x09\x00\x00", 10);  // 30 February
  composer.PictureReply(Record(0, std::string("\x04\x2A\x00\x00\x00", 5)) + Record(0, time), 4);
  composer.PictureReply(Record(0, badTime), 4);
  EXPECT_EQ(playback->FrameIndex(), 42u);
  EXPECT_EQ(playback->FrameTimeText(), "2026 Dec 12 13:05:09");
}

TEST_F(ComposerFixture, StartAndStopQueueTheirCommands) {
  EXPECT_EQ(composer.ActiveOrNone(), nullptr) << "suspended at creation";
  composer.StartLive(2);
  EXPECT_EQ(composer.ActiveOrNone(), &composer);
  EXPECT_EQ(composer.LiveSlot(), 2);
  EXPECT_TRUE(composer.Running());
  composer.StopPreview();
  composer.StartPlayback("rec 7", 4, true);
  EXPECT_FALSE(composer.Running());
  EXPECT_EQ(composer.Playback()->LastStep(), 1);
  composer.StopPreview();
  EXPECT_EQ(composer.Playback(), nullptr);
  EXPECT_EQ(composer.ActiveOrNone(), nullptr);
  EXPECT_EQ(queued, (std::vector<std::string>{"S 0 0 320 240 320 240 2", "E",
                                              "V 0 0 320 240 320 240 1 rec 7", "rfrsh", "E"}));
}

TEST_F(ComposerFixture, StepsAreClampedToTheRecording) {
  struct Case {
    uint32_t frame, count;
    int32_t n;
    const char* queuedStep;  // nullptr: nothing queued
  };
  const Case cases[] = {
      {95, 100, 10, "4"}, {50, 100, 10, "10"},   {3, 100, -10, "-3"}, {50, 100, -10, "-10"},
      {99, 100, 5, "0"},  {10, 100, 0, nullptr}, {10, 0, 5, "5"},  // frame count not known yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << "/" << c.count << " step " << c.n);
    composer.StartPlayback("r", 1, false);
    std::string description(15, '\0');
    description[4] = 2;
    for (int i = 0; i < 4; ++i) description[10 + i] = char(c.count >> (8 * i));
    composer.PlaybackDescription(description);
    composer.Playback()->SetFrameIndex(c.frame);
    queued.clear();
    composer.StepFrames(2, c.n);
    EXPECT_EQ(composer.CurrentMode(), 2);
    if (!c.queuedStep) {
      EXPECT_TRUE(queued.empty());
    } else {
      EXPECT_EQ(queued,
                std::vector<std::string>{std::string("V 0 0 320 240 320 240 ") + c.queuedStep});
      EXPECT_EQ(std::to_string(composer.Playback()->LastStep()), c.queuedStep);
    }
  }
}

TEST_F(ComposerFixture, PlaybackDescriptionSetsThePeriodAndTheTexts) {
  composer.StartPlayback("r", 1, false);
  composer.PlaybackDescription(std::string(14, '\x05'));
  EXPECT_EQ(link.Count(WM_RECORD_PARAMETERS), 0u) << "shorter than 15 bytes is ignored";

  // fps 4, 3725 s, 900 frames, camera 3
  composer.PlaybackDescription(std::string("\1\0\2\0\4\0\x8D\x0E\0\0\x84\x03\0\0\3", 15));
  auto playback = composer.Playback();
  EXPECT_EQ(link.Count(WM_RECORD_PARAMETERS), 1u);
  EXPECT_EQ(composer.PicturePeriod(), 250);
  EXPECT_EQ(playback->FrameCount(), 900u);
  EXPECT_EQ(playback->ViewCamera(), 3);
  EXPECT_EQ(playback->DurationText(), "01:02:05");

  composer.PlaybackDescription(std::string("\1\0\2\0\0\0\x8D\x0E\0\0\x84\x03\0\0\3", 15));
  EXPECT_EQ(composer.PicturePeriod(), 250) << "a rate of 0 keeps the period";
  EXPECT_EQ(playback->FramesPerSecond(), 4);

  struct Position {
    uint32_t frame;
    uint16_t fps;
    const char* text;
  };
  for (const Position& p : {Position{3, 2, "00:00:02"}, Position{1, 2, "00:00:01"},
                            Position{7199, 2, "01:00:00"}, Position{10, 3, "00:00:03"}}) {
    PlaybackState params;
    params.SetDescription(p.fps, 0, 0, 0);
    params.SetFrameIndex(p.frame);
    EXPECT_EQ(params.PositionText(), p.text) << p.frame << " at " << p.fps;
  }
}

TEST_F(ComposerFixture, RefusalShowsItsTextAndEndsThePreview) {
  composer.StartLive(1);
  composer.Refusal("icoECamera busy");
  EXPECT_EQ(composer.RefusalText(), "icoECamera busy");
  EXPECT_EQ(link.Count(WM_PREVIEW_TEXT), 1u);
  EXPECT_EQ(composer.ActiveOrNone(), nullptr);
  EXPECT_EQ(queued.back(), "E");
}

}  // namespace
}  // namespace orvane
