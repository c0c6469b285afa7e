/*
 * Holds three motion areas and the mouse drag over a fixed 320 x 240 RGB picture, and paints them.
 * A press runs HitTest, which tries corners, then edges, then insides, and keeps the grabbed
 * corners as bits along with the rectangle and point at the press; every Move recomputes the
 * rectangle from that saved state, not from the previous Move. The buffers start black, so Compose
 * shows black until SetSource has run.
 */
#include "cameras/area_editor_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvane {

namespace {

struct Point {
  int x;
  int y;
};

// Corners 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
Point Corner(const MotionArea& a, int c) {
  switch (c) {
    case 0:
      return {a.left, a.top};
    case 1:
      return {a.right - 1, a.top};
    case 2:
      return {a.right - 1, a.bottom - 1};
    default:
      return {a.left, a.bottom - 1};
  }
}

// Nearest integer, halves to the even one.
int RoundEven(double v) {
  // Under the default rounding mode, 1.5 and 2.5 both give 2.
  return static_cast<int>(std::nearbyint(v));
}

// The rectangle as drawn: inside the picture and at least 3 pixels wide and high.
MotionArea DrawClip(MotionArea a) {
  // left stays at most 317, so the widening below takes right to 320 at most; e.g. left 100, right
  // 101 becomes 100 to 103.
  a.left = std::clamp(a.left, 0, AreaEditorLogic::kWidth - 3);
  a.top = std::clamp(a.top, 0, AreaEditorLogic::kHeight - 3);
  a.right = std::clamp(a.right, 3, AreaEditorLogic::kWidth - 1);
  a.bottom = std::clamp(a.bottom, 3, AreaEditorLogic::kHeight - 1);
  if (a.right - a.left < 2) a.right = a.left + 3;
  if (a.bottom - a.top < 2) a.bottom = a.top + 3;
  return a;
}

constexpr uint8_t kColours[4][3] = {{255, 0, 0}, {0, 200, 0}, {0, 0, 255}, {255, 255, 0}};

}  // namespace

AreaEditorLogic::AreaEditorLogic()
    : source_(kWidth * kHeight * 3, 0),
      background_(kWidth * kHeight * 3, 0),
      composed_(kWidth * kHeight * 3, 0) {
  Load("");
}

void AreaEditorLogic::Load(std::string_view text) {
  areas_ = ParseMotionAreas(text).areas;
  // The editor always works on three areas; missing ones take their starting places.
  const MotionAreas defaults = MotionAreas::Defaults();
  for (size_t i = areas_.size(); i < kAreas; ++i) areas_.push_back(defaults.areas[i]);
  loaded_ = std::string(text);
  grabbed_ = 0;
  grabbedArea_ = -1;
  dragging_ = false;
}

std::string AreaEditorLogic::AreaText() const {
  return BuildMotionAreas({areas_});
}

void AreaEditorLogic::SetEnabled(int i, bool on) {
  if (i >= 0 && i < kAreas) areas_[i].enabled = on;
}

bool AreaEditorLogic::AnyEnabled() const {
  return std::any_of(areas_.begin(), areas_.end(), [](const MotionArea& a) { return a.enabled; });
}

void AreaEditorLogic::HitTest(int x, int y) {
  grabbed_ = 0;
  grabbedArea_ = -1;
  if (!AnyEnabled()) return;
  // Corners beat edges and edges beat insides; each pass goes from the last area down, so where
  // enabled areas overlap the higher index wins, the one Compose outlines last.
  for (int i = kAreas - 1; i >= 0 && !grabbed_; --i) {
    if (!areas_[i].enabled) continue;
    for (int c = 0; c < 4; ++c) {
      const Point p = Corner(areas_[i], c);
      if (std::abs(x - p.x) <= 3 && std::abs(y - p.y) <= 3) {
        grabbed_ = 1u << c;
        grabbedArea_ = i;
        break;
      }
    }
  }
  for (int i = kAreas - 1; i >= 0 && !grabbed_; --i) {
    if (!areas_[i].enabled) continue;
    for (int j = 0; j < 4; ++j) {
      const Point a = Corner(areas_[i], j);
      const Point b = Corner(areas_[i], (j + 1) % 4);
      // Edge j joins corners j and j+1, widened by 3 pixels; it grabs both end bits, so edge 3,
      // the left one, gives 0b1001.
      if (x >= std::min(a.x, b.x) - 3 && x <= std::max(a.x, b.x) + 3 &&
          y >= std::min(a.y, b.y) - 3 && y <= std::max(a.y, b.y) + 3) {
        grabbed_ = (1u << j) | (1u << ((j + 1) % 4));
        grabbedArea_ = i;
        break;
      }
    }
  }
  for (int i = kAreas - 1; i >= 0 && !grabbed_; --i) {
    const MotionArea& a = areas_[i];
    if (a.enabled && x >= a.left && x < a.right && y >= a.top && y < a.bottom) {
      grabbed_ = 0xF;
      grabbedArea_ = i;
    }
  }
  if (grabbed_) {
    pressedRect_ = areas_[grabbedArea_];
    pressX_ = x;
    pressY_ = y;
  }
}

bool AreaEditorLogic::Press(int x, int y) {
  HitTest(x, y);
  dragging_ = grabbed_ != 0;
  return dragging_;
}

bool AreaEditorLogic::Move(int x, int y) {
  if (!dragging_) {
    HitTest(x, y);
    return false;
  }
  int dx = x - pressX_;
  int dy = y - pressY_;
  const unsigned g = grabbed_;
  // An edge ignores motion along itself; a corner such as 0b0001 moves both left and top.
  if (g == 0b1001 || g == 0b0110) dy = 0;  // left or right edge
  if (g == 0b0011 || g == 0b1100) dx = 0;  // top or bottom edge
  MotionArea r = pressedRect_;
  if (g & 0b1001) r.left += dx;
  if (g & 0b0011) r.top += dy;
  if (g & 0b0110) r.right += dx;
  if (g & 0b1100) r.bottom += dy;
  // Snapping keeps left and top even and right and bottom odd: left 7 becomes 2 * nearbyint(3.5) =
  // 8, right 10 becomes 2 * nearbyint(4.5) + 1 = 9.
  r.left = 2 * RoundEven(r.left / 2.0);
  r.top = 2 * RoundEven(r.top / 2.0);
  r.right = 2 * RoundEven((r.right - 1) / 2.0) + 1;
  r.bottom = 2 * RoundEven((r.bottom - 1) / 2.0) + 1;
  // The limits let a rectangle reach a whole picture size past an edge; DrawClip trims it for
  // painting.
  r.left = std::clamp(r.left, -kWidth, kWidth - 3);
  r.right = std::clamp(r.right, 3, 2 * kWidth - 1);
  r.top = std::clamp(r.top, -kHeight, kHeight - 3);
  r.bottom = std::clamp(r.bottom, 3, 2 * kHeight - 1);
  // Too narrow: if left is unchanged from the press, right is pushed 3 past it, otherwise left is
  // set 3 before right.
  if (r.right - r.left < 2) {
    if (r.left == pressedRect_.left) {
      r.right = r.left + 3;
    } else {
      r.left = r.right - 3;
    }
  }
  if (r.bottom - r.top < 2) {
    if (r.top == pressedRect_.top) {
      r.bottom = r.top + 3;
    } else {
      r.top = r.bottom - 3;
    }
  }
  // Compared with the area before this Move, so a mouse step that snaps to the same rectangle
  // returns false.
  const bool changed = !(r == areas_[grabbedArea_]);
  areas_[grabbedArea_] = r;
  return changed;
}

bool AreaEditorLogic::Release() {
  const bool was = dragging_;
  dragging_ = false;
  return was;
}

AreaEditorLogic::Cursor AreaEditorLogic::CurrentCursor() const {
  switch (grabbed_) {
    case 0b0001:
    case 0b0100:
      return Cursor::kSizeNwSe;
    case 0b0010:
    case 0b1000:
      return Cursor::kSizeNeSw;
    case 0b1001:
    case 0b0110:
      return Cursor::kSizeWe;
    case 0b0011:
    case 0b1100:
      return Cursor::kSizeNs;
    case 0b1111:
      return Cursor::kMove;
    default:
      return Cursor::kArrow;
  }
}

void AreaEditorLogic::SetSource(const uint8_t* rgb) {
  std::copy(rgb, rgb + source_.size(), source_.begin());
  for (size_t i = 0; i < source_.size(); i += 3) {
    // Example: pixel (200, 100, 0) has grey 100, so its red becomes (400 + 200 + 5) / 10 = 60.
    const int grey = (source_[i] + source_[i + 1] + source_[i + 2]) / 3;
    for (int c = 0; c < 3; ++c) {
      // Greyed (0.8 grey + 0.2 itself), then darkened by half, rounded.
      background_[i + c] = static_cast<uint8_t>((4 * grey + source_[i + c] + 5) / 10);
    }
  }
}

const std::vector<uint8_t>& AreaEditorLogic::Compose() {
  composed_ = background_;
  const auto fill = [this](const MotionArea& a) {
    for (int y = a.top; y < a.bottom; ++y) {
      const size_t row = (static_cast<size_t>(y) * kWidth + a.left) * 3;
      std::copy(source_.begin() + row, source_.begin() + row + (a.right - a.left) * 3,
                composed_.begin() + row);
    }
  };
  const auto outline = [this](const MotionArea& a, const uint8_t* colour) {
    const auto dot = [&](int x, int y) {
      std::copy(colour, colour + 3, composed_.begin() + (static_cast<size_t>(y) * kWidth + x) * 3);
    };
    for (int x = a.left; x < a.right; ++x) {
      dot(x, a.top);
      dot(x, a.bottom - 1);
    }
    for (int y = a.top; y < a.bottom; ++y) {
      dot(a.left, y);
      dot(a.right - 1, y);
    }
  };
  if (!AnyEnabled()) {
    // DrawClip turns the full picture into 0 to 319 by 0 to 239, so the yellow frame runs along
    // columns 0 and 318 and rows 0 and 238.
    const MotionArea whole = DrawClip({true, 0, 0, kWidth, kHeight});
    composed_ = source_;
    outline(whole, kColours[3]);
    return composed_;
  }
  for (int i = 0; i < kAreas; ++i) {
    if (areas_[i].enabled) fill(DrawClip(areas_[i]));
  }
  for (int i = 0; i < kAreas; ++i) {
    if (areas_[i].enabled) outline(DrawClip(areas_[i]), kColours[i]);
  }
  return composed_;
}

}  // namespace orvane
