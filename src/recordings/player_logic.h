#pragma once

#include <string>

namespace orvane {

class PreviewComposer;

// The player's play/pause toggle (the space bar), decided from which of its buttons are down.
struct PlayerButtonsDown {
  bool pause = false;
  bool play = false;
  bool playBackwards = false;
};
enum class PlayPauseStep {
  kNothing,
  kPressPause,
  kPressPlay,
  kClickPauseThenPressPlay,
  kClickPauseThenPressPlayBackwards,
};
PlayPauseStep DecidePlayPause(PlayerButtonsDown down);

// What the player needs from the page and the main window.
class IPlayerHost {
 public:
  virtual ~IPlayerHost() = default;
  // Preview control for the main window: 0 close the preview, 2 play the selected item at step
  // lParam, 3 open it paused on its first frame.
  virtual void SendPreviewControl(int wParam, int lParam) = 0;
  virtual void CloseInterfaceGate() = 0;
  virtual bool HasSelection() const = 0;
  // Opens the selected item again, paused on its first frame (after stop).
  virtual void ReopenSelection() = 0;
};

// What the player's controls show.
struct PlayerDisplay {
  bool playDown = false;
  bool playBackwardsDown = false;
  bool pauseDown = false;
  int speedStep = 1;  // frames per picture of the pressed speed button: 1, 4, 16 or 64
  bool previousEnabled = true;
  bool nextEnabled = true;
  int trackMaximum = 0;
  int trackPosition = 0;
  std::string timeText;
};

// The player of the recordings page: its buttons, track bar and time label over the preview
// composer's playback. A recording is open while the composer is active with a playback state.
// Clicks and presses come from the user (the page refuses them while the interface gate is
// closed); PictureShown runs for every complete played-back picture.
class PlayerLogic {
 public:
  explicit PlayerLogic(IPlayerHost& host) : host_(host) {}

  void SetComposer(PreviewComposer* composer) { composer_ = composer; }
  bool Open() const;
  bool Paused() const { return paused_; }
  const PlayerDisplay& Display() const { return display_; }

  // The buttons, as a click on them: play and play backwards go down before they act.
  void PlayClick();
  void PlayBackwardsClick();
  void PauseClick() { Pause(true); }
  void SpeedClick(int step);
  void PreviousClick() { StepOrJump(-1); }
  void NextClick() { StepOrJump(1); }
  void StopClick();
  // "Press": only a button that is enabled and not down yet goes down and acts.
  void PressPlay();
  void PressPlayBackwards();
  void PressSpeed(int step);
  void TogglePlayPause();

  // The track bar: the left button went down on it, came up where it went down, or moved it.
  void TrackDown();
  void TrackSamePosition();
  void TrackMoved(int position);

  // A complete picture of the open recording is shown.
  void PictureShown();
  // Before the selected item opens: paused, forwards, then play is pressed.
  void OpenSelected();
  // Time label, track bar and buttons back to their start.
  void ResetDisplay();

  bool PlayEnabled() const { return host_.HasSelection(); }
  bool NextEnabled() const { return host_.HasSelection() && display_.nextEnabled; }
  bool PreviousEnabled() const { return Open() && display_.previousEnabled; }

 private:
  void Play();
  void PlayBackwards();
  void Pause(bool fromButton);
  void Resume();
  void StepOrJump(int direction);
  void Seek();
  bool AtFirst() const { return display_.trackPosition <= 0; }
  bool AtLast() const { return display_.trackPosition >= display_.trackMaximum; }
  bool SingleFrame() const;
  int LastStep() const;
  int Step() const { return forward_ ? display_.speedStep : -display_.speedStep; }

  IPlayerHost& host_;
  PreviewComposer* composer_ = nullptr;
  PlayerDisplay display_;
  bool paused_ = false;
  bool forward_ = true;
};

}  // namespace orvane
