#include "base/skin.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "base/product.h"
#include "base/settings.h"

namespace orvane {
namespace {

constexpr size_t kTitleBytes = 20;
// A skin larger than this is not a skin.
constexpr uint64_t kMaxSkinBytes = 64 * 1024 * 1024;

uint32_t Le16(std::string_view d, size_t at) {
  return static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8;
}
uint32_t Le32(std::string_view d, size_t at) {
  return Le16(d, at) | Le16(d, at + 2) << 16;
}

// Blanks and control characters (NUL among them) are trimmed from both ends; the title then ends
// at its first NUL.
std::string TrimTitle(std::string_view raw) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!raw.empty() && blank(raw.front())) raw.remove_prefix(1);
  raw = raw.substr(0, raw.find('\0'));
  while (!raw.empty() && blank(raw.back())) raw.remove_suffix(1);
  return std::string(raw);
}

struct Bitmap {
  uint64_t size = 0;  // length of the whole BMP file, header to end of data
  int64_t width = 0;
  int64_t height = 0;
};

// The BMP at the start of `d`, or nothing when its headers are bad or its pixels are cut.
std::optional<Bitmap> ParseBitmap(std::string_view d) {
  constexpr size_t kFileHeader = 14;
  if (d.size() < kFileHeader + 12 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
  uint64_t pixelsAt = Le32(d, 10);
  uint32_t infoSize = Le32(d, kFileHeader);
  Bitmap bmp;
  uint32_t bitCount = 0, compression = 0, imageSize = 0;
  if (infoSize == 12) {  // core header: 16-bit dimensions
    bmp.width = Le16(d, kFileHeader + 4);
    bmp.height = Le16(d, kFileHeader + 6);
    bitCount = Le16(d, kFileHeader + 10);
  } else if (infoSize >= 40 && d.size() >= kFileHeader + 40) {
    bmp.width = static_cast<int32_t>(Le32(d, kFileHeader + 4));
    bmp.height = static_cast<int32_t>(Le32(d, kFileHeader + 8));
    bitCount = Le16(d, kFileHeader + 14);
    compression = Le32(d, kFileHeader + 16);
    imageSize = Le32(d, kFileHeader + 20);
  } else {
    return std::nullopt;
  }
  if (bmp.height < 0) bmp.height = -bmp.height;  // top-down rows
  if (bmp.width < 0 || pixelsAt < kFileHeader + infoSize) return std::nullopt;
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return std::nullopt;
  }
  constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
  uint64_t pixelBytes;
  if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
    uint64_t stride = (static_cast<uint64_t>(bmp.width) * bitCount + 31) / 32 * 4;
    pixelBytes = stride * static_cast<uint64_t>(bmp.height);
  } else {
    pixelBytes = imageSize;  // compressed rows: only the header knows their size
  }
  // The file header's size counts too: it covers data after the pixels (and all of a bitmap
  // whose rows are empty).
  bmp.size = std::max<uint64_t>(pixelsAt + pixelBytes, Le32(d, 2));
  if (bmp.size > d.size()) return std::nullopt;
  return bmp;
}

// Length of the ICO at the start of `d` (up to the end of its last image), or 0 when bad or cut.
size_t IconLength(std::string_view d) {
  constexpr size_t kDirHeader = 6, kEntry = 16;
  if (d.size() < kDirHeader || Le16(d, 0) != 0 || Le16(d, 2) != 1) return 0;
  uint64_t count = Le16(d, 4);
  uint64_t entriesEnd = kDirHeader + count * kEntry;
  if (count == 0 || entriesEnd > d.size()) return 0;
  uint64_t end = entriesEnd;
  for (uint64_t i = 0; i < count; ++i) {
    size_t e = kDirHeader + i * kEntry;
    uint64_t bytes = Le32(d, e + 8), offset = Le32(d, e + 12);
    if (bytes == 0 || offset < entriesEnd || offset + bytes > d.size()) return 0;
    end = std::max(end, offset + bytes);
  }
  return end;
}

}  // namespace

bool ProductSkin::LoadSkin() {
  return LoadSkin(SkinFilePath());
}

bool ProductSkin::LoadSkin(const std::string& path) {
  loaded_ = true;
  title_.clear();
  logoBmp_.clear();
  iconIco_.clear();
  SetSkinTitle({});

  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  if (length < static_cast<std::streamoff>(kTitleBytes) ||
      static_cast<uint64_t>(length) > kMaxSkinBytes)
    return false;
  in.seekg(0);
  std::string data(static_cast<size_t>(length), '\0');
  if (!in.read(data.data(), length)) return false;
  std::string_view rest = data;

  title_ = TrimTitle(rest.substr(0, kTitleBytes));
  SetSkinTitle(title_);
  rest.remove_prefix(kTitleBytes);

  std::optional<Bitmap> bmp = ParseBitmap(rest);
  if (!bmp) return false;
  std::string_view logo = rest.substr(0, bmp->size);
  rest.remove_prefix(bmp->size);

  // A failure anywhere leaves the skin without logo and icon.
  size_t icon = IconLength(rest);
  if (icon == 0) return false;
  iconIco_.assign(rest.substr(0, icon));
  if (bmp->width > 0 && bmp->height > 0) logoBmp_.assign(logo);
  return true;
}

ProductSkin& Skin() {
  static ProductSkin skin;
  return skin;
}

}  // namespace orvane
