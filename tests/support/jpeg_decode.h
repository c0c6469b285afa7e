#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

// A decoded picture: three bytes (red, green, blue) a pixel, rows top down without padding.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// A TurboJPEG decompressor that can be kept for many pictures, as a benchmark does.
class JpegDecoder {
 public:
  JpegDecoder() : handle_(tjInitDecompress()) {}
  ~JpegDecoder() { tjDestroy(handle_); }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Decodes into `picture`, reusing its buffer. False, with the picture emptied, when the data is
  // not a whole valid JPEG; a decoder warning (such as data cut short) counts as a failure.
  bool Decode(std::string_view jpeg, RgbPicture& picture) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    int subsampling = 0, colourspace = 0;
    if (handle_ != nullptr &&
        tjDecompressHeader3(handle_, bytes, jpeg.size(), &picture.width, &picture.height,
                            &subsampling, &colourspace) == 0) {
      picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
      if (tjDecompress2(handle_, bytes, jpeg.size(), picture.rgb.data(), picture.width, 0,
                        picture.height, TJPF_RGB, TJFLAG_STOPONWARNING) == 0) {
        return true;
      }
    }
    picture = RgbPicture();
    return false;
  }

 private:
  tjhandle handle_;
};

// One JPEG decoded to RGB; nothing when it is not a valid picture.
inline std::optional<RgbPicture> DecodeJpeg(std::string_view jpeg) {
  RgbPicture picture;
  if (!JpegDecoder().Decode(jpeg, picture)) return std::nullopt;
  return picture;
}

// The picture when the JPEG decodes to exactly width x height; nothing otherwise.
inline std::optional<RgbPicture> DecodeJpegOfSize(std::string_view jpeg, int width, int height) {
  std::optional<RgbPicture> picture = DecodeJpeg(jpeg);
  if (picture && (picture->width != width || picture->height != height)) return std::nullopt;
  return picture;
}

inline std::optional<RgbPicture> DecodeJpegFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return DecodeJpeg(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Mean difference per channel of two RGB pictures of the same size.
inline double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double total = 0;
  for (size_t i = 0; i < a.size(); ++i) total += std::abs(int(a[i]) - int(b[i]));
  return total / double(a.size());
}

}  // namespace orvane::test
