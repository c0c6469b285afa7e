#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "servicelink/motion_settings_text.h"

namespace orvane {

// The area editor without a window: three areas over a 320 x 240 picture that the mouse moves and
// resizes, and the composed picture (the areas bright and outlined in their colours, the rest
// greyed and darkened; the whole picture in yellow while no area is on).
class AreaEditorLogic {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr int kAreas = 3;

  enum class Cursor { kArrow, kSizeNwSe, kSizeNeSw, kSizeWe, kSizeNs, kMove };

  AreaEditorLogic();

  // Reads an area text (empty = the defaults) and remembers it as the text at loading.
  void Load(std::string_view text);
  std::string AreaText() const;
  const std::string& LoadedText() const { return loaded_; }
  const MotionArea& Area(int i) const { return areas_[i]; }
  void SetEnabled(int i, bool on);
  bool AnyEnabled() const;

  // Mouse, in picture pixels. Press returns whether dragging began; Move whether the areas
  // changed; Release whether a drag ended (the preview is then due).
  bool Press(int x, int y);
  bool Move(int x, int y);
  bool Release();
  Cursor CurrentCursor() const;
  bool Dragging() const { return dragging_; }

  // A new source picture (packed RGB, kWidth x kHeight): keeps it and makes the background.
  void SetSource(const uint8_t* rgb);
  // The picture to paint, packed RGB.
  const std::vector<uint8_t>& Compose();

 private:
  void HitTest(int x, int y);

  std::vector<MotionArea> areas_;
  std::string loaded_;
  unsigned grabbed_ = 0;  // corners, bit c for corner c
  int grabbedArea_ = -1;
  MotionArea pressedRect_;
  int pressX_ = 0;
  int pressY_ = 0;
  bool dragging_ = false;
  std::vector<uint8_t> source_;
  std::vector<uint8_t> background_;
  std::vector<uint8_t> composed_;
};

}  // namespace orvane
