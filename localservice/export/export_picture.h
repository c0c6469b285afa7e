#pragma once

#include <string>
#include <vector>

#include "media/jpeg_decoder.h"
#include "media/rgb_frame.h"
#include "recording/recording_reader.h"

namespace orvane {

// Paints the pictures of an export: one camera at 320 x 240, or the four cameras at 640 x 480
// (each camera's picture brought to 320 x 240); text lines on a dark band at the top left, below
// the strip that carries the first camera's name.
class ExportPicture {
 public:
  static constexpr int kCameraWidth = 320;
  static constexpr int kCameraHeight = 240;

  // camera: 0 = all four, 1-4 = one.
  explicit ExportPicture(int camera);

  int width() const { return camera_ == 0 ? 2 * kCameraWidth : kCameraWidth; }
  int height() const { return camera_ == 0 ? 2 * kCameraHeight : kCameraHeight; }
  // Bit s - 1 for each slot whose pictures are needed.
  unsigned slotMask() const { return camera_ == 0 ? 0xFu : 1u << (camera_ - 1); }

  void Paint(const RecordingReader::Frame& frame, const std::vector<std::string>& lines,
             RgbFrame& picture);

 private:
  void PaintCamera(const std::string& jpeg, RgbFrame& picture, int x, int y);

  int camera_;
  JpegDecoder decoder_;
  RgbFrame decoded_;
};

// Text for the built-in font: UTF-8 text in Latin letters without accents ("Zapis'" for
// "Запись"), each character left outside ASCII as one '?', control characters as blanks.
std::string PrintableLabel(std::string_view text);

}  // namespace orvane
