/*
 * Stateless geometry and lookups for the day grid. The functions turn an hour and minutes into
 * pixel rectangles and a press back into a cell, find the item under a cell, move the scroll
 * position and split a kinds string into track runs. The scroll position is the hour drawn in the
 * top bar.
 */
#include "recordings/day_grid.h"

#include <algorithm>

namespace orvane {

using namespace day_grid;

GridColour KindColour(int kind) {
  if (kind == 1) return {0x00, 0x00, 0xFF};
  if (kind == 2) return {0xFF, 0x00, 0x00};
  return kGridEmpty;
}

GridRect MinutesRect(int hour, int minute, int count, int scroll) {
  // For example, hour 10, minute 15, count 2 at scroll 8 gives x 32 + 45 = 77, y 3 + 30 = 33,
  // width 6 and height 15.
  return {kLeft + kMinuteWidth * minute, kTop + kHourHeight * (hour - scroll), kMinuteWidth * count,
          kHourHeight};
}

GridCell CellAt(int x, int y, int scroll) {
  // Whole division towards minus infinity, so that a press left of or above the bars clamps to 0.
  const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  // For example, y = -10 at scroll 0: floorDiv(-13, 15) is -1, and the clamp raises it to hour 0.
  return {std::clamp(scroll + floorDiv(y - kTop, kHourHeight), 0, 23),
          std::clamp(floorDiv(x - kLeft, kMinuteWidth), 0, 59)};
}

int ItemAt(const std::vector<RecordingItem>& items, GridCell cell) {
  int hourItem = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const RecordingItem& item = items[i];
    // A run item that covers the minute is returned at once. An hour item is only remembered, the
    // last one in the list winning, and is used when no run covers the minute.
    if (item.hour != cell.hour) continue;
    if (item.hourItem) {
      hourItem = static_cast<int>(i);
    } else if (item.Covers(cell.minute)) {
      return static_cast<int>(i);
    }
  }
  return hourItem;
}

int ScrollToShow(int hour, int scroll) {
  if (hour < scroll) return std::max(hour, 0);
  // For example, hour 20 at scroll 8 is past the last visible hour 15, so the scroll becomes 20 -
  // 8 + 1 = 13, capped at kMaxScroll.
  if (hour >= scroll + kVisibleHours) return std::min(hour - kVisibleHours + 1, kMaxScroll);
  return scroll;
}

std::vector<TrackRun> TrackRuns(std::string_view kinds, int width) {
  std::vector<TrackRun> runs;
  const int n = static_cast<int>(kinds.size());
  for (int i = 0; i < n; ++i) {
    // Each character is a digit kind. Integer bounds make the runs tile the width without gaps: 4
    // kinds over 10 pixels give [0,2), [2,5), [5,7) and [7,10). An empty string gives no runs.
    runs.push_back({width * i / n, width * (i + 1) / n, kinds[i] - '0'});
  }
  return runs;
}

}  // namespace orvane
