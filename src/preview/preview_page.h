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

// What the live overlays need from the cameras page.
class ICameraOverlaySource {
 public:
  virtual ~ICameraOverlaySource() = default;
  virtual std::array<bool, 4> MotionOnSlots() const = 0;
  virtual bool QuadAvailable() const = 0;
};

}  // namespace orvane
