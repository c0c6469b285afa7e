#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "recordings/recording_items.h"

namespace orvane {

// Geometry of the day grid: one bar per hour, 3 pixels per minute, 8 hours visible at a time.
namespace day_grid {
inline constexpr int kWidth = 226;
inline constexpr int kHeight = 136;
inline constexpr int kLeft = 32;  // minute 0
inline constexpr int kMinuteWidth = 3;
inline constexpr int kTop = 3;  // hour at the scroll position
inline constexpr int kHourHeight = 15;
inline constexpr int kRunInset = 2;     // top and bottom inset of a run
inline constexpr int kEmptyInset = 5;   // top and bottom inset of the empty hour bar
inline constexpr int kLabelStrip = 14;  // the minute labels at the bottom
inline constexpr int kHourNumberX = 11;
inline constexpr int kVisibleHours = 8;
inline constexpr int kMaxScroll = 24 - kVisibleHours;
}  // namespace day_grid

struct GridRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GridRect&) const = default;
};

struct GridColour {
  uint8_t r, g, b;
  bool operator==(const GridColour&) const = default;
};
inline constexpr GridColour kGridEmpty{0xC4, 0xC4, 0xC4};  // empty minutes and guide lines
inline constexpr GridColour kGridGrey{0xA4, 0xA4, 0xA4};   // labels, hours without recordings
inline constexpr GridColour kGridBorder{0x80, 0x80, 0x80};

// The colour of a recorded minute: kind 1 blue, kind 2 red, any other the empty colour.
GridColour KindColour(int kind);

// The cell of minutes [minute, minute + count) of an hour, drawn from the scroll position (the
// hour shown first), without insets.
GridRect MinutesRect(int hour, int minute, int count, int scroll);

// The hour and minute under a press at (x, y), each clamped to its range.
struct GridCell {
  int hour = 0;
  int minute = 0;
};
GridCell CellAt(int x, int y, int scroll);

// The run item of that hour containing the minute, else the hour's hour item, else -1.
int ItemAt(const std::vector<RecordingItem>& items, GridCell cell);

// The scroll position after the least move that shows the hour whole.
int ScrollToShow(int hour, int scroll);

// A piece of the track image: minute i of n fills [width i / n, width (i + 1) / n).
struct TrackRun {
  int left = 0;
  int right = 0;  // exclusive
  int kind = 0;
  bool operator==(const TrackRun&) const = default;
};
std::vector<TrackRun> TrackRuns(std::string_view kinds, int width);

}  // namespace orvane
