#pragma once

#include <array>

namespace orvane {

// A main-window page that the preview panel's view buttons and picture clicks act on (the cameras
// page and the recordings page).
class IPreviewPage {
 public:
  virtual ~IPreviewPage() = default;
  // Whether the page is the one the main window shows now.
  virtual bool IsShown() const = 0;
  // A view button was clicked; view is the selected view (0 quad, 1..4 one camera, -1 none).
  virtual void ViewButtonClicked(int view) = 0;
  // The left mouse button went down on tile 1..4 of the picture.
  virtual void PictureClicked(int tile) = 0;
  // Whether the picture shows the hand cursor (a click on it does something).
  virtual bool PictureClickable() const = 0;
};

// The recordings page's player, as the preview panel drives it.
class IPlaybackPage {
 public:
  virtual ~IPlaybackPage() = default;
  // A complete played-back picture is shown: time label, track bar and the player's reaction to
  // the ends of the recording.
  virtual void PlaybackPictureShown() = 0;
  // The preview stopped or went live: the player's display returns to its start.
  virtual void ResetPlayerDisplay() = 0;
  // The service refused the recording (its text is shown): the player stops.
  virtual void PlaybackRefused() = 0;
};

// What the live overlays need from the cameras page.
class ICameraOverlaySource {
 public:
  virtual ~ICameraOverlaySource() = default;
  virtual std::array<bool, 4> MotionOnSlots() const = 0;
  virtual bool QuadAvailable() const = 0;
};

}  // namespace orvane
