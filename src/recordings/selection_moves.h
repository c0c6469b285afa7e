#pragma once

#include <string_view>
#include <vector>

#include "recordings/recording_items.h"

namespace orvane {

// A move of the selection by the main window's cursor keys: to the neighbouring item, to the first
// or last item, or to an earlier or later hour.
struct RecordingsMove {
  int neighbour = 0;
  int end = 0;
  int hour = 0;
  bool operator==(const RecordingsMove&) const = default;
};

// The move of a hot key action (ActionHome, ActionEnd, ActionCursorUp ...); all zero for any
// other action.
RecordingsMove RecordingsMoveFor(std::string_view action);

// The item the move lands on, or -1 when there is none. Hour items are skipped in the direction of
// the move. Home and End find the first and last run item; Left and Right the neighbouring item;
// Up and Down, among run items of earlier or later hours, one in the nearest hour, and among those
// the run nearest to the middle minute of the current item (0 when the run contains it).
int FindMove(const std::vector<RecordingItem>& items, int current, RecordingsMove move);

}  // namespace orvane
