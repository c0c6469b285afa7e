/*
 * Draws the simulated camera pictures. Each camera takes a fixed style from a table of eight;
 * SecondViewStyle changes it for the second input, and NoPictureStyle replaces it for a camera
 * with no picture. RenderScenePicture paints a gradient, a ball and a box whose positions come
 * only from the style and the wall-clock moment. Movement runs for part of each cycle and then
 * rests. A webcam frame may stand in for the shapes, and DrawTileStrips lays the name and time
 * bands over the result.
 */
#include "capture/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "media/bitmap_font.h"
#include "media/jpeg_decoder.h"
#include "servicelink/live_tiles.h"

namespace orvane {

namespace {

constexpr Rgb kCaptionBand{16, 16, 16};
constexpr Rgb kCaptionText{255, 255, 255};
constexpr Rgb kClockText{255, 240, 96};
// A strip holds one line of text with two font pixels above and below it.
static_assert(TileStripHeight(160) == kGlyphHeight + 4);

// Integer interpolation from a toward b by num/den, truncated toward zero: Mix(0, 200, 1, 4) = 50
// and Mix(200, 0, 1, 4) = 150. A zero den counts as 1, so a one-row gradient cannot divide by
// zero.
uint8_t Mix(uint8_t a, uint8_t b, int num, int den) {
  return static_cast<uint8_t>(a + (static_cast<int>(b) - a) * num / std::max(den, 1));
}

// Each row gets one colour, from exactly top at y = 0 to exactly bottom at the last row, because
// den is height - 1 (239 for a 240-row frame).
void FillGradient(RgbFrame& frame, Rgb top, Rgb bottom) {
  for (int y = 0; y < frame.height; ++y) {
    const Rgb c{Mix(top.r, bottom.r, y, frame.height - 1),
                Mix(top.g, bottom.g, y, frame.height - 1),
                Mix(top.b, bottom.b, y, frame.height - 1)};
    FillRect(frame, 0, y, frame.width, 1, c);
  }
}

// The disc is filled row by row, each row reaching half = floor(sqrt(r² - dy²)) to either side of
// cx; r = 2 gives rows 1, 3, 5, 3 and 1 pixels wide.
void FillCircle(RgbFrame& frame, int cx, int cy, int r, Rgb colour) {
  for (int dy = -r; dy <= r; ++dy) {
    const int half = static_cast<int>(std::sqrt(static_cast<double>(r * r - dy * dy)));
    FillRect(frame, cx - half, cy + dy, 2 * half + 1, 1, colour);
  }
}

// Milliseconds of movement up to the given moment: time runs only in the moving part of each cycle,
// so the shapes stop where they are and resume from there.
double MovingSeconds(std::chrono::system_clock::time_point when, int offsetMs) {
  // With 12000 ms cycles and 7000 moving ms, ms = 30000 is 2 whole cycles plus 6000 ms, giving 20
  // s. At ms = 35000 the 11000 ms within the cycle is capped at 7000, giving 21 s, and the value
  // stays at 21 s until the next cycle begins.
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() +
      offsetMs;
  const long long cycles = ms / kSceneCycleMs;
  const long long within = std::min<long long>(ms % kSceneCycleMs, kSceneMovingMs);
  // Whole cycles are reduced modulo a period of the paths so the doubles stay small.
  return static_cast<double>((cycles % 3600) * kSceneMovingMs + within) / 1000.0;
}

// A value that goes 0 -> 1 -> 0 linearly with period 1.
double Triangle(double t) {
  // f is the fractional part, so negative t works too: t = 1.2 gives f = 0.2 and a result of 0.4,
  // and t = 0.75 gives 0.5.
  const double f = t - std::floor(t);
  return f < 0.5 ? 2 * f : 2 - 2 * f;
}

SceneStyle Style(Rgb skyTop, Rgb skyBottom, Rgb ball, Rgb box, double speedX, double speedY,
                 int offsetMs) {
  SceneStyle style;
  style.skyTop = skyTop;
  style.skyBottom = skyBottom;
  style.ball = ball;
  style.box = box;
  style.ballSpeedX = speedX;
  style.ballSpeedY = speedY;
  style.cycleOffsetMs = offsetMs;
  return style;
}

}  // namespace

SceneStyle WebcamStyle(int index) {
  static const SceneStyle kStyles[] = {
      Style({40, 90, 200}, {150, 200, 255}, {240, 60, 40}, {250, 210, 40}, 0.9, 1.3, 0),
      Style({20, 110, 40}, {170, 230, 120}, {250, 250, 250}, {120, 40, 160}, 1.4, 0.7, 3000),
      Style({120, 30, 30}, {250, 170, 110}, {30, 60, 200}, {30, 200, 200}, 0.6, 1.1, 6000),
      Style({60, 60, 70}, {200, 200, 210}, {250, 120, 0}, {0, 160, 80}, 1.2, 1.6, 9000),
      Style({80, 20, 100}, {230, 150, 240}, {250, 250, 60}, {40, 40, 40}, 1.0, 0.8, 1500),
      Style({0, 70, 90}, {120, 220, 230}, {200, 0, 80}, {250, 250, 250}, 0.7, 1.5, 4500),
      Style({100, 70, 20}, {240, 220, 150}, {0, 90, 0}, {160, 0, 0}, 1.5, 1.0, 7500),
      Style({10, 10, 40}, {90, 90, 160}, {255, 255, 255}, {255, 140, 200}, 0.8, 1.2, 10500),
  };
  const int count = static_cast<int>(std::size(kStyles));
  // The double modulo also maps negative indices into range: index -1 gives 7, and index 9 gives
  // 1.
  return kStyles[((index % count) + count) % count];
}

SceneStyle SecondViewStyle(SceneStyle style) {
  std::swap(style.skyTop, style.skyBottom);
  std::swap(style.ball, style.box);
  // The box stands out from the backdrop behind its band, dark on light or light on dark.
  const Rgb band{Mix(style.skyTop.r, style.skyBottom.r, 3, 4),
                 Mix(style.skyTop.g, style.skyBottom.g, 3, 4),
                 Mix(style.skyTop.b, style.skyBottom.b, 3, 4)};
  // The band colour lies three quarters of the way down the gradient, which falls inside the box's
  // band from 16/24 to 19/24 of the height. The weights sum to 256, so the shift yields a
  // brightness from 0 to 255, and above 128 the box is drawn dark.
  const int luma = (77 * band.r + 150 * band.g + 29 * band.b) >> 8;
  style.box = luma > 128 ? Rgb{20, 20, 20} : Rgb{240, 240, 240};
  style.secondView = true;
  return style;
}

SceneStyle NoPictureStyle() {
  SceneStyle style;
  style.skyTop = {70, 70, 70};
  style.skyBottom = {110, 110, 110};
  style.noPicture = true;
  return style;
}

std::string ClockText(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string TileTimeText(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void DrawTileStrips(RgbFrame& frame, const std::string& name,
                    std::chrono::system_clock::time_point when) {
  const int w = frame.width;
  const int h = frame.height;
  if (w <= 0 || h <= 0) return;
  // Both the text scale and the strip height follow the width, so captions grow with the frame.
  // Text is inset by 2*scale, which matches the two font pixels of margin.
  const int scale = TileTextScale(w);
  const int band = TileStripHeight(w);
  FillRect(frame, 0, 0, w, band, kCaptionBand);
  DrawText(frame, 2 * scale, 2 * scale, name, scale, kCaptionText);
  // A frame too narrow for the date and the time shows the time alone.
  std::string stamp = TileTimeText(when);
  // The stamp needs its own width plus a margin of 2*scale on each side.
  if (TextWidth(stamp, scale) + 4 * scale > w) stamp = ClockText(when);
  FillRect(frame, 0, h - band, w, band, kCaptionBand);
  DrawText(frame, w - TextWidth(stamp, scale) - 2 * scale, h - band + 2 * scale, stamp, scale,
           kClockText);
}

void RenderScene(RgbFrame& frame, const SceneStyle& style, const std::string& name,
                 std::chrono::system_clock::time_point when) {
  // The picture is drawn first and the strips after it, so the adjustments made inside
  // RenderScenePicture never touch the captions.
  RenderScenePicture(frame, style, when);
  DrawTileStrips(frame, name, when);
}

void RenderScenePicture(RgbFrame& frame, const SceneStyle& style,
                        std::chrono::system_clock::time_point when) {
  const int w = frame.width;
  const int h = frame.height;
  if (w <= 0 || h <= 0) return;
  const int scale = TileTextScale(w);
  // The gradient is the backdrop whenever there is no webcam frame. A style with noPicture set
  // uses it even when a picture is attached.
  if (!style.picture || style.noPicture) FillGradient(frame, style.skyTop, style.skyBottom);

  if (style.picture && !style.noPicture) {
    DrawScaled(*style.picture, frame, 0, 0, w, h);
  } else if (style.noPicture) {
    const char* note = "NO PICTURE";
    DrawText(frame, (w - TextWidth(note, scale)) / 2, (h - kGlyphHeight * scale) / 2, note, scale,
             kCaptionText);
  } else if (style.secondView) {
    // An offset of 0 puts every camera's second view at the same point of the cycle. Only the box
    // moves, while the ball stays at (w/4, h/3).
    const double t = MovingSeconds(when, 0);
    const int boxW = w / 6;
    const int boxX = static_cast<int>(Triangle(t / 5.0) * (w - boxW));
    FillRect(frame, boxX, h * 2 / 3, boxW, h / 8, style.box);
    FillCircle(frame, w / 4, h / 3, h / 7, style.ball);
  } else {
    const double t = MovingSeconds(when, style.cycleOffsetMs);
    const int boxW = w / 6;
    const int boxH = h / 8;
    // Triangle(t/5) sweeps the box across the frame and back once every 5 moving seconds. At w =
    // 320, boxW = 53 and boxX runs from 0 to 267.
    const int boxX = static_cast<int>(Triangle(t / 5.0) * (w - boxW));
    FillRect(frame, boxX, h * 2 / 3, boxW, boxH, style.box);

    const int r = h / 7;
    // Each amplitude is half the frame size minus the radius, so the ball stays inside the frame.
    // At 320 x 240, r = 34, cx spans 34 to 286 and cy spans 34 to 206.
    const int cx = w / 2 + static_cast<int>((w / 2 - r) * std::sin(style.ballSpeedX * t));
    const int cy = h / 2 + static_cast<int>((h / 2 - r) * std::sin(style.ballSpeedY * t + 1.0));
    FillCircle(frame, cx, cy, r, style.ball);
  }
  ApplyPictureAdjustments(frame, style.adjust);
}

}  // namespace orvane
