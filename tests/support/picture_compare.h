#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

namespace orvane::test {

// Average colour of a rectangle of a picture.
inline QColor AverageColour(const QImage& image, QRect r) {
  long sum[3] = {};
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      sum[0] += c.red();
      sum[1] += c.green();
      sum[2] += c.blue();
    }
  }
  const long n = long(r.width()) * r.height();
  return QColor(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
}

// Sum of the channel differences of two colours.
inline int ColourDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

// Mean difference per channel of two pictures of the same size.
inline double MeanDifference(const QImage& a, const QImage& b) {
  double total = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x)
      total += ColourDistance(a.pixelColor(x, y), b.pixelColor(x, y));
  }
  return total / (3.0 * a.width() * a.height());
}

}  // namespace orvane::test
