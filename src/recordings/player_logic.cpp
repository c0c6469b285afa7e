/*
 * Drives the recordings player: button clicks, presses and track-bar moves become requests on the
 * preview composer's playback, and PlayerDisplay holds what the page's controls show. A recording
 * counts as open only while the composer is active and has a playback; with nothing open, play and
 * next go to the host as preview controls that open the selected item. paused_, forward_ and
 * display_.speedStep give Step(), the signed step the composer is asked to advance by.
 * PictureShown runs for each shown picture: it updates time, track and button enablement, and it
 * pauses at either end.
 */
#include "recordings/player_logic.h"

#include <algorithm>
#include <climits>

#include "servicelink/preview_composer.h"

namespace orvane {

// With pause up, a playing direction (either play button down) is paused, and otherwise play is
// pressed. With pause down, the direction that was down is resumed by clicking pause and then
// pressing it. Pause down with no direction down does nothing.
PlayPauseStep DecidePlayPause(PlayerButtonsDown down) {
  if (!down.pause) {
    return down.play || down.playBackwards ? PlayPauseStep::kPressPause : PlayPauseStep::kPressPlay;
  }
  if (down.play) return PlayPauseStep::kClickPauseThenPressPlay;
  if (down.playBackwards) return PlayPauseStep::kClickPauseThenPressPlayBackwards;
  return PlayPauseStep::kNothing;
}

// All three are checked because the composer may not be set yet and may be active without a
// playback.
bool PlayerLogic::Open() const {
  return composer_ != nullptr && composer_->ActiveOrNone() != nullptr &&
         composer_->Playback() != nullptr;
}

bool PlayerLogic::SingleFrame() const {
  return composer_ != nullptr && composer_->CurrentMode() == PreviewComposer::kSingleFrame;
}

// 0 when no playback exists, so a step of 1 or more always counts as a change.
int PlayerLogic::LastStep() const {
  const auto playback = composer_ != nullptr ? composer_->Playback() : nullptr;
  return playback ? playback->LastStep() : 0;
}

// Gated on a selection rather than on Open, so play can also open a selected item that is closed.
void PlayerLogic::PlayClick() {
  if (!PlayEnabled()) return;
  display_.playDown = true;
  display_.playBackwardsDown = false;
  Play();
}

void PlayerLogic::PlayBackwardsClick() {
  if (!Open()) return;
  display_.playBackwardsDown = true;
  display_.playDown = false;
  PlayBackwards();
}

// With nothing open, paused_ picks control 3 (open paused) or 2 (play at the speed step). While
// running, a new step is asked only when it differs from the last one, for example after a change
// of direction or speed. A stopped composer that is not paused is left as it is.
void PlayerLogic::Play() {
  forward_ = true;
  if (!Open()) {
    host_.CloseInterfaceGate();
    host_.SendPreviewControl(paused_ ? 3 : 2, display_.speedStep);
    return;
  }
  if (composer_->Running()) {
    host_.CloseInterfaceGate();
    if (!SingleFrame() && LastStep() != Step()) composer_->StepFrames(1, Step());
  } else if (paused_) {
    Resume();
  }
}

// Has no Open check of its own; its only caller, PlayBackwardsClick, returns unless a recording is
// open.
void PlayerLogic::PlayBackwards() {
  forward_ = false;
  if (paused_) {
    Resume();
    return;
  }
  host_.CloseInterfaceGate();
  if (!SingleFrame() && LastStep() != Step()) composer_->StepFrames(1, Step());
}

// While paused on the first frame going backwards, pause stays down. While paused with no
// direction down, pause is only released. Otherwise a running composer, or a call that is not from
// the button, stops playback. A button click on a stopped composer resumes instead, so a second
// click on pause plays again.
void PlayerLogic::Pause(bool fromButton) {
  if (!Open()) return;
  if (paused_) {
    if (display_.playBackwardsDown && AtFirst()) {
      display_.pauseDown = true;
      return;
    }
    if (!display_.playDown && !display_.playBackwardsDown) {
      display_.pauseDown = false;
      return;
    }
  }
  if (composer_->Running() || !fromButton) {
    composer_->SetRunning(false);
    paused_ = true;
    display_.pauseDown = true;
    return;
  }
  Resume();
}

// At the end in the playing direction, playback stays paused: going forwards at position 99 with
// maximum 99 does not run.
void PlayerLogic::Resume() {
  if (forward_ ? AtLast() : AtFirst()) {
    paused_ = true;
    display_.pauseDown = true;
    return;
  }
  display_.pauseDown = false;
  paused_ = false;
  if (SingleFrame() || Step() != LastStep()) composer_->StepFrames(1, Step());
  composer_->SetRunning(true);
}

// While paused, the new step takes effect at the next Resume.
void PlayerLogic::SpeedClick(int step) {
  display_.speedStep = step;
  if (!paused_ && Open()) composer_->StepFrames(1, Step());
}

// Playing: the composer stops and the track jumps. For example, maximum 10000 at speed 4 gives
// min(max(10, 800), 1000) = 800 frames, and maximum 50 gives min(10, 5) = 5. Paused: one frame is
// stepped in the direction.
void PlayerLogic::StepOrJump(int direction) {
  if (!Open()) {
    // Next with nothing open opens the selected item paused on its first frame.
    if (direction > 0 && host_.HasSelection()) {
      paused_ = true;
      forward_ = true;
      display_.pauseDown = true;
      host_.CloseInterfaceGate();
      host_.SendPreviewControl(3, 1);
    }
    return;
  }
  if (!paused_) {
    const int maximum = display_.trackMaximum;
    const int jump = std::min(std::max(10, maximum / 50 * display_.speedStep), maximum / 10);
    host_.CloseInterfaceGate();
    composer_->SetRunning(false);
    display_.trackPosition = std::clamp(display_.trackPosition + direction * jump, 0, maximum);
    Seek();
    return;
  }
  // Paused at the end already: nothing is asked, and the gate stays open.
  if (direction < 0 ? AtFirst() : AtLast()) return;
  host_.CloseInterfaceGate();
  // In single-frame mode with the last step already equal to the direction, asking for the next
  // frame is enough.
  if (SingleFrame() && LastStep() == direction) {
    composer_->AskFrame();
  } else {
    composer_->StepFrames(2, direction);
  }
}

// RequestFrame's second argument follows !paused_; a paused player also asks for a single frame so
// that the picture at the new position appears.
void PlayerLogic::Seek() {
  display_.nextEnabled = display_.trackPosition < display_.trackMaximum;
  composer_->RequestFrame(display_.trackPosition, !paused_);
  if (paused_) composer_->AskSingleFrame();
}

// The preview is closed and the display reset (the speed is kept), then the host opens the
// selection again, paused on its first frame.
void PlayerLogic::StopClick() {
  if (!Open()) return;
  host_.SendPreviewControl(0, 0);
  ResetDisplay();
  host_.ReopenSelection();
}

void PlayerLogic::PressPlay() {
  if (PlayEnabled() && !display_.playDown) PlayClick();
}

void PlayerLogic::PressPlayBackwards() {
  if (Open() && !display_.playBackwardsDown) PlayBackwardsClick();
}

void PlayerLogic::PressSpeed(int step) {
  if (display_.speedStep != step) SpeedClick(step);
}

// Pause is clicked only when a recording is open, while PressPlay still acts with nothing open and
// so opens the selection.
void PlayerLogic::TogglePlayPause() {
  switch (DecidePlayPause({display_.pauseDown, display_.playDown, display_.playBackwardsDown})) {
    case PlayPauseStep::kPressPause:
      if (Open()) PauseClick();
      break;
    case PlayPauseStep::kPressPlay:
      PressPlay();
      break;
    case PlayPauseStep::kClickPauseThenPressPlay:
      if (Open()) PauseClick();
      PressPlay();
      break;
    case PlayPauseStep::kClickPauseThenPressPlayBackwards:
      if (Open()) PauseClick();
      PressPlayBackwards();
      break;
    case PlayPauseStep::kNothing:
      break;
  }
}

// Playback stops while the button is down on the track; TrackSamePosition runs it again unless the
// player was paused.
void PlayerLogic::TrackDown() {
  if (Open()) composer_->SetRunning(false);
}

void PlayerLogic::TrackSamePosition() {
  if (Open() && !paused_) composer_->SetRunning(true);
}

void PlayerLogic::TrackMoved(int position) {
  if (!Open()) return;
  display_.trackPosition = std::clamp(position, 0, display_.trackMaximum);
  Seek();
}

// trackMaximum is read only once per opening, because ResetDisplay sets it back to 0. For example,
// 1500 frames give maximum 1499 and 0 frames give 0; the count is capped at INT_MAX before the
// cast.
void PlayerLogic::PictureShown() {
  if (!Open()) return;
  const auto playback = composer_->Playback();
  display_.timeText = playback->PositionText() + " / " + playback->DurationText();
  if (display_.trackMaximum == 0) {
    const uint32_t count = std::min<uint32_t>(playback->FrameCount(), INT_MAX);
    display_.trackMaximum = std::max(0, static_cast<int>(count) - 1);
  }
  // A frame index past the end (a service fault) shows as the last frame.
  display_.trackPosition =
      static_cast<int>(std::min<uint32_t>(playback->FrameIndex(), display_.trackMaximum));
  const bool first = AtFirst();
  const bool last = AtLast();
  display_.previousEnabled = !first;
  display_.nextEnabled = !last;
  // Pause(false) stops the composer even when it is already marked paused and no button was used.
  if (last || (first && !forward_)) {
    Pause(false);
    return;
  }
  // At the first frame going forwards, or while stopped, there is no end to guard against.
  if (first || !composer_->Running()) return;
  // The next picture would pass an end: the same step again, which the composer clamps.
  const int64_t next = int64_t{display_.trackPosition} + LastStep();
  // For example, position 95 with last step 16 and maximum 99 gives 111, which is past the end, so
  // the step is asked again. int64_t keeps the sum from overflowing.
  if (next < 0 || next > display_.trackMaximum) composer_->StepFrames(1, LastStep());
}

// pauseDown and paused_ are set before PressPlay, so Play, with nothing open, sends control 3 and
// the item opens paused on its first frame. playDown is cleared so that PressPlay always acts.
void PlayerLogic::OpenSelected() {
  paused_ = true;
  forward_ = true;
  display_.pauseDown = true;
  display_.playDown = false;
  display_.playBackwardsDown = false;
  PressPlay();
}

// The reset trackMaximum of 0 makes the next PictureShown read the frame count again.
void PlayerLogic::ResetDisplay() {
  const int speed = display_.speedStep;
  display_ = PlayerDisplay{};
  display_.speedStep = speed;
  paused_ = false;
  forward_ = true;
}

}  // namespace orvane
