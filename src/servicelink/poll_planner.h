#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <string>

#include "servicelink/command_catalogue.h"

namespace orvane {

class PreviewComposer;
class MotionPollPeriod;
class StatusTracker;

// Commands waiting for the poller, oldest first. Callable from any thread.
class CommandQueue {
 public:
  void Push(std::string text);
  // Removes and returns the oldest text, or empty text when there is none.
  std::string Pop();
  void Clear();
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> texts_;
};

// A time so long ago that every interval measured from it is already due.
inline constexpr int64_t kLongAgo = std::numeric_limits<int64_t>::min() / 4;

// What the poller remembers between exchanges of one session.
struct PollState {
  bool firstPoll = true;
  bool visible = true;  // the main window is shown: live pictures use request type 1
  int64_t lastStatusTime = kLongAgo;
  int64_t lastPictureTime = kLongAgo;
  int64_t lastMotionTime = kLongAgo;

  void ResetSession() { *this = PollState{.visible = visible}; }
};

// What the poller consults to decide; composer is the active composer or nullptr, motion the
// motion viewer when one exists.
struct PollInputs {
  CommandQueue& queue;
  StatusTracker& status;
  PreviewComposer* composer = nullptr;
  const MotionPollPeriod* motion = nullptr;
};

struct PollRequest {
  std::string text;
  uint8_t type = 0;
};

// Picks the next exchange and updates the times it accounts for.
PollRequest ChooseRequest(PollState& state, const PollInputs& in, int64_t now);

// Number of 100-ms ticks to sleep before the next exchange (0 to 10).
int NextWait(const PollState& state, const PollInputs& in, int64_t now);

}  // namespace orvane
