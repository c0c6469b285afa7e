/*
 * Maps hot key action names to moves of the recordings selection, and finds the item index a move
 * lands on. RecordingsMoveFor looks the action up in a fixed table. FindMove then checks the
 * move's fields in a fixed order: end first, then neighbour, then hour. Its helpers skip hour
 * items and return -1 when nothing fits.
 */
#include "recordings/selection_moves.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace orvane {

namespace {

struct MoveEntry {
  std::string_view action;
  RecordingsMove move;
};

// Each entry sets exactly one field of the move, and its sign gives the direction: end for Home
// and End, hour for Up and Down, neighbour for Left and Right.
constexpr std::array kMoves{
    MoveEntry{"ActionHome", {0, -1, 0}},       MoveEntry{"ActionEnd", {0, 1, 0}},
    MoveEntry{"ActionCursorUp", {0, 0, -1}},   MoveEntry{"ActionCursorDown", {0, 0, 1}},
    MoveEntry{"ActionCursorLeft", {-1, 0, 0}}, MoveEntry{"ActionCursorRight", {1, 0, 0}},
};

// The first run item from `from` in steps of `step` (hour items skipped), or -1.
int RunItemFrom(const std::vector<RecordingItem>& items, int from, int step) {
  // The bounds test ends the walk at either end of the list, so a start of -1 or of the item count
  // returns -1 at once. Example: from 3 with step -1, hour items at 3 and 2 are passed and run
  // item 1 is returned.
  for (int i = from; i >= 0 && i < static_cast<int>(items.size()); i += step) {
    if (!items[i].hourItem) return i;
  }
  return -1;
}

// Minutes from `minute` to the nearest minute inside the run. Example: start 10, length 5 covers
// 10..14; minute 20 gives 6, minute 7 gives 3, minute 12 gives 0.
int DistanceToRun(const RecordingItem& run, int minute) {
  if (minute < run.startMinute) return run.startMinute - minute;
  const int last = run.startMinute + run.length - 1;
  return minute > last ? minute - last : 0;
}

int NearestHourMove(const std::vector<RecordingItem>& items, const RecordingItem& current,
                    int direction) {
  // Integer middle of the current item. Example: start 10, length 5 gives 12.
  const int middle = current.startMinute + current.length / 2;
  int best = -1;
  int bestHourDistance = std::numeric_limits<int>::max();
  int bestMinuteDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < items.size(); ++i) {
    const RecordingItem& item = items[i];
    // The product is positive only for hours strictly in the move's direction, so items of the
    // current hour are never chosen.
    if (item.hourItem || (item.hour - current.hour) * direction <= 0) continue;
    const int hourDistance = std::abs(item.hour - current.hour);
    const int minuteDistance = DistanceToRun(item, middle);
    // Strict comparisons keep the earliest item in list order when hour and minute distances tie.
    if (hourDistance < bestHourDistance ||
        (hourDistance == bestHourDistance && minuteDistance < bestMinuteDistance)) {
      best = static_cast<int>(i);
      bestHourDistance = hourDistance;
      bestMinuteDistance = minuteDistance;
    }
  }
  return best;
}

}  // namespace

RecordingsMove RecordingsMoveFor(std::string_view action) {
  for (const auto& entry : kMoves) {
    if (entry.action == action) return entry.move;
  }
  return {};
}

int FindMove(const std::vector<RecordingItem>& items, int current, RecordingsMove move) {
  const int count = static_cast<int>(items.size());
  // Home and End ignore `current`, so they work with no selection; that is why they come before
  // the range test.
  if (move.end < 0) return RunItemFrom(items, 0, 1);
  if (move.end > 0) return RunItemFrom(items, count - 1, -1);
  // An all-zero move, for example from an unknown action, falls through to -1.
  if (current < 0 || current >= count) return -1;
  if (move.neighbour != 0) {
    const int step = move.neighbour > 0 ? 1 : -1;
    return RunItemFrom(items, current + step, step);
  }
  if (move.hour != 0) return NearestHourMove(items, items[current], move.hour > 0 ? 1 : -1);
  return -1;
}

}  // namespace orvane
