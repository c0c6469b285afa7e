#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The 320 x 240 RGB picture that the live preview composes from JPEG tiles. Toolkit-free so that
// both the preview window and command-line tools use it.
class PictureCanvas {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr int kPixelSize = 3;

  PictureCanvas();
  ~PictureCanvas();
  PictureCanvas(const PictureCanvas&) = delete;
  PictureCanvas& operator=(const PictureCanvas&) = delete;

  // Decodes a JPEG tile and draws it with its top-left corner at (x, y); what falls outside the
  // canvas is cut off. False (canvas unchanged) when the data is not a decodable JPEG.
  bool DrawTile(std::string_view jpeg, int x, int y);
  void Clear();

  // Rows of kWidth RGB pixels, top to bottom.
  const std::vector<uint8_t>& Rgb() const { return rgb_; }
  static constexpr int kPitch = kWidth * kPixelSize;

 private:
  void* decoder_;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> scratch_;
};

}  // namespace orvane
