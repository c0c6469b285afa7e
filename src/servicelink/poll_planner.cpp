/*
 * Decides, for each exchange with the service, what request to send and how many ticks to sleep
 * before the next one. After a session's first status request, ChooseRequest follows a fixed
 * priority order: queued commands or markers, a pending message, pictures, motion levels, then
 * status. It stamps the time of whatever it picks into PollState, and NextWait reads the same
 * times to sleep until the earliest one falls due. CommandQueue is the locked hand-off through
 * which other code places commands for the poller.
 */
#include "servicelink/poll_planner.h"

#include <algorithm>

#include "servicelink/motion_poll_period.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"

namespace orvane {

namespace {

constexpr int64_t kStatusAccept = 710;  // PS is accepted this long after the last one
constexpr int64_t kStatusAim = 800;     // the wait aims at this interval between PS requests
// A picture may be requested up to this many ms before its period ends, so with a 200 ms period,
// 160 ms elapsed already qualifies.
constexpr int64_t kPictureSlack = 40;
constexpr int kTickMs = 100;
constexpr int kMaxTicks = 10;

// This rounds up to whole ticks, so 250 ms left gives 3 ticks; callers pass only elapsed < period.
int TicksUntil(int64_t period, int64_t elapsed) {
  return static_cast<int>((period - elapsed + kTickMs - 1) / kTickMs);
}

}  // namespace

void CommandQueue::Push(std::string text) {
  std::lock_guard lock(mutex_);
  texts_.push_back(std::move(text));
}

std::string CommandQueue::Pop() {
  std::lock_guard lock(mutex_);
  if (texts_.empty()) return {};
  std::string text = std::move(texts_.front());
  texts_.pop_front();
  return text;
}

void CommandQueue::Clear() {
  std::lock_guard lock(mutex_);
  texts_.clear();
}

bool CommandQueue::Empty() const {
  std::lock_guard lock(mutex_);
  return texts_.empty();
}

PollRequest ChooseRequest(PollState& state, const PollInputs& in, int64_t now) {
  PreviewComposer* composer = in.composer;
  // Live and playback pictures use the picture request type only while the main window is visible.
  const uint8_t visibleType = state.visible ? kRequestPicture : kRequestCommand;

  // A frame requested during running playback is queued as a show-frame command, so it goes out in
  // queue order.
  if (composer && composer->Running() && composer->Playback()) {
    int32_t frame = composer->TakeRequestedFrame();
    if (frame >= 0) in.queue.Push(ShowFrame(static_cast<uint32_t>(frame)));
  }
  if (state.firstPoll) {
    state.lastStatusTime = now;
    return {StatusRequest(), kRequestCommand};
  }

  std::string queued = in.queue.Pop();
  // The refresh marker yields an empty request of type 0.
  if (queued == cmd::kRefreshMarker) return {};
  // The next-frame marker prefers a pending requested frame; otherwise it asks for a picture and
  // restarts the picture period.
  if (queued == cmd::kNextFrameMarker) {
    if (composer && composer->Playback()) {
      int32_t frame = composer->TakeRequestedFrame();
      if (frame >= 0) return {ShowFrame(static_cast<uint32_t>(frame)), kRequestCommand};
    }
    state.lastPictureTime = now;
    return {"", visibleType};
  }
  if (!queued.empty()) return {std::move(queued), kRequestCommand};

  if (in.status.MessagePending()) {
    // The flag is cleared here, so one pending message yields one request.
    in.status.ClearMessagePending();
    return {PendingMessageRequest(), kRequestCommand};
  }
  if (composer) {
    uint8_t mode = composer->CurrentMode();
    bool ready = composer->IsReady();
    if (mode == PreviewComposer::kRunning && composer->Running()) {
      // While a picture is still arriving, motion and status polls wait behind the continuation.
      if (!ready) return {};  // a picture is still arriving: continuation poll
      if (now - state.lastPictureTime >= composer->PicturePeriod() - kPictureSlack) {
        state.lastPictureTime = now;
        return {"", visibleType};
      }
    } else if (mode == PreviewComposer::kSingleFrame && !ready) {
      return {};
    }
  }
  if (in.motion && now - state.lastMotionTime >= in.motion->MotionPeriod()) {
    state.lastMotionTime = now;
    return {"", kRequestMotion};
  }
  // Status is accepted 710 ms after the last one, earlier than the 800 ms NextWait aims for, so a
  // wake up to 90 ms early still sends it.
  if (now - state.lastStatusTime >= kStatusAccept) {
    state.lastStatusTime = now;
    return {StatusRequest(), kRequestCommand};
  }
  return {};
}

int NextWait(const PollState& state, const PollInputs& in, int64_t now) {
  PreviewComposer* composer = in.composer;
  const bool picturing = composer && composer->Running();
  int w = kMaxTicks;
  // Whole periods cap the wait first: a 200 ms picture period allows at most 2 ticks.
  if (picturing) w = std::min(w, composer->PicturePeriod() / kTickMs);
  if (in.motion) w = std::min(w, in.motion->MotionPeriod() / kTickMs);
  if (in.status.MessagePending()) return 0;
  if (picturing) {
    // An unfinished picture is polled again at once.
    if (!composer->IsReady()) return 0;
    int64_t period = composer->PicturePeriod();
    int64_t elapsed = now - state.lastPictureTime;
    if (elapsed >= period) return 0;
    w = std::min(w, TicksUntil(period, elapsed));
  }
  if (in.motion) {
    int64_t period = in.motion->MotionPeriod();
    int64_t elapsed = now - state.lastMotionTime;
    if (elapsed >= period) return 0;
    w = std::min(w, TicksUntil(period, elapsed));
  }
  // Queued commands go out without waiting.
  if (!in.queue.Empty()) return 0;
  int64_t elapsed = now - state.lastStatusTime;
  if (elapsed >= kStatusAim) return 0;
  // With status sent 550 ms ago and nothing else due, this returns min(10, 3) = 3 ticks.
  return std::max(0, std::min(w, TicksUntil(kStatusAim, elapsed)));
}

}  // namespace orvane
