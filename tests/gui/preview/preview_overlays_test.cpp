#include "preview/gui/preview_overlays.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>

#include "servicelink/live_tiles.h"

namespace orvane {
namespace {

// Whether some pixel of `area` is of the kind asked for.
bool Any(const QImage& picture, const QRect& area, const std::function<bool(QColor)>& kind) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (kind(picture.pixelColor(x, y))) return true;
    }
  }
  return false;
}

bool Black(QColor c) {
  return c == QColor(Qt::black);
}
bool Bright(QColor c) {
  return c.lightness() > 200;
}

// A played-back picture: the frame time in the bottom right corner and the camera numbers, each
// white on black; the rest of the picture is left as it was. The recorded pictures carry a strip
// with the camera's name along their top and one with the time along their bottom: the overlay
// keeps off both, those of a single camera's picture (the taller ones) included.
TEST(PreviewOverlays, PlaybackWritesTheFrameTimeAndTheCameraNumbersOnBlack) {
  const QColor grey(128, 128, 128);
  QImage picture(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
  picture.fill(grey);
  PaintPlaybackOverlay(picture, "2026 Dec 12 13:05:09", 0);

  // The time box ends 2 pixels short of the right edge and of the time strip.
  const int strip = TileStripHeight(kPreviewWidth);
  const QRect timeCorner(kPreviewWidth - 40, kPreviewHeight - strip - 14, 38, 12);
  EXPECT_TRUE(Any(picture, timeCorner, Black));
  EXPECT_TRUE(Any(picture, timeCorner, Bright));
  EXPECT_EQ(picture.pixelColor(kPreviewWidth - 1, kPreviewHeight - strip - 1), grey);
  EXPECT_EQ(picture.pixelColor(kPreviewWidth - 2, kPreviewHeight - strip - 2), grey);
  for (const QRect band : {QRect(0, 0, kPreviewWidth, strip),
                           QRect(0, kPreviewHeight - strip, kPreviewWidth, strip)}) {
    EXPECT_FALSE(Any(picture, band, [&](QColor c) { return c != grey; }))
        << "a strip at " << band.y();
  }
  // One number per camera of the four-camera view, at the top right of its quarter.
  for (const QPoint corner :
       {QPoint(140, 25), QPoint(300, 25), QPoint(140, 145), QPoint(300, 145)}) {
    SCOPED_TRACE(corner.x() * 1000 + corner.y());
    const QRect box(corner, QSize(6, 10));
    EXPECT_TRUE(Any(picture, box, Black));
    EXPECT_TRUE(Any(picture, box, Bright));
    EXPECT_EQ(picture.pixelColor(corner - QPoint(1, 1)), grey);
  }
  EXPECT_EQ(picture.pixelColor(70, 60), grey);

  // One camera: its number alone, in the top right corner.
  picture.fill(grey);
  PaintPlaybackOverlay(picture, "2026 Dec 12 13:05:09", 3);
  EXPECT_TRUE(Any(picture, QRect(300, 25, 6, 10), Black));
  EXPECT_FALSE(Any(picture, QRect(140, 25, 6, 10), Black));
  EXPECT_FALSE(Any(picture, QRect(140, 145, 6, 10), Black));
  EXPECT_FALSE(Any(picture, QRect(0, 0, kPreviewWidth, strip), Black));
}

}  // namespace
}  // namespace orvane
