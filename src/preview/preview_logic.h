#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "servicelink/live_tiles.h"

namespace orvane {

// Size of the composed preview picture.
inline constexpr int kPreviewWidth = 320;
inline constexpr int kPreviewHeight = 240;

// What the preview panel shows.
enum class PreviewState { Stopped, Waiting, Showing, Message };

// Tile (1..4 in reading order) under a click at (x, y) on a picture of the given size.
int PreviewTileAt(int x, int y, int width, int height);

// The selected view from the view buttons that are down: 4, 3, 2 or 1 for the single views (checked
// in that order), 0 for the four-camera view, -1 when none of them is down.
int SelectedViewFromButtons(bool quadDown, const std::array<bool, 4>& singleDown);

// File name offered for a snapshot: prefix.YYYYMMDD.HHNNSS.camera.jpg, where camera is the selected
// view number or "all" for the four-camera view.
std::string SnapshotFileName(const std::string& prefix, int selectedView, const std::tm& localTime);

struct PreviewColour {
  uint8_t r, g, b;
  bool operator==(const PreviewColour&) const = default;
};

inline constexpr PreviewColour kBadgeRed{255, 0, 0};
inline constexpr PreviewColour kBadgeGreen{0, 128, 0};
inline constexpr PreviewColour kBadgeBlue{0, 0, 255};
inline constexpr PreviewColour kTextBlack{0, 0, 0};
inline constexpr PreviewColour kTextWhite{255, 255, 255};

// A text drawn on the picture without a box.
struct PreviewLabel {
  std::string text;
  int x, y;
  PreviewColour colour;
};

// A motion badge: "M" in a white box framed in its colour, with its left top corner at (x, y).
struct MotionBadge {
  int tile;
  int x, y;
  PreviewColour colour;
};

// Everything drawn over a live picture, in drawing order: the motion badges (tiles 2, 3, 4, 1), the
// camera numbers beside them and whether the recording badge follows the last motion badge. All
// of them sit just below the strip with the camera's name at the top of their tile, so that the
// name and the time strips stay readable.
struct LiveOverlay {
  std::vector<MotionBadge> badges;
  std::vector<PreviewLabel> numbers;
  bool recording = false;
  int recordingTop = 0;  // top edge of the recording badge
};

// What the overlay decision needs from the status tracker, the composer and the camera list page.
struct LiveOverlayInput {
  int liveSlot = -1;         // 0 four cameras, 1..4 one camera
  bool motionShown = false;  // motion detection or scheduled motion is on
  bool recording = false;    // manual, motion or scheduled recording is on
  std::array<int32_t, 4> levels{};
  std::array<bool, 4> motionFlags{};
  std::array<bool, 4> motionOnSlots{};  // the cameras page has motion detection on for the slot
  bool quadButtonEnabled = false;       // the cameras page's four-camera action is available
};

LiveOverlay PlanLiveOverlay(const LiveOverlayInput& in);
// Top edge of the marks in a tile of the live view of `liveSlot` (0 four cameras, 1..4 one).
int LiveMarkTop(int liveSlot);

// Camera numbers over a played-back picture: one number for a single camera, all four for the quad.
// Recorded pictures carry the strips of the live ones; the playback marks keep off them whatever
// the view, so they clear the taller strips of a single camera's picture.
std::vector<PreviewLabel> PlaybackCameraNumbers(int viewCamera);
int PlaybackMarkTop();
// The bottom edge of the frame time written over a played-back picture, above its time strip.
int PlaybackTimeBottom();

// Left edge of the recording badge: 4 pixels right of the last motion badge, or 9 without one.
int RecordingBadgeLeft(int lastBadgeRight);

}  // namespace orvane
