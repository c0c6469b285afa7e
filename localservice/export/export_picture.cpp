/*
 * Paints export pictures. Each camera's JPEG is decoded and scaled into its 320 x 240 place, or
 * replaced by a grey field with "NO PICTURE", and label lines are drawn on a dark band.
 * PrintableLabel prepares label text for the built-in font, which has ASCII characters only.
 */
#include "export/export_picture.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "media/bitmap_font.h"
#include "servicelink/live_tiles.h"

namespace orvane {

namespace {

constexpr Rgb kMissingBackground{48, 48, 48};
constexpr Rgb kText{255, 255, 255};
constexpr Rgb kBand{16, 16, 16};
constexpr Rgb kMissingText{200, 200, 200};

}  // namespace

std::string PrintableLabel(std::string_view label) {
  // The picture's font has ASCII letters only: labels in other scripts are written in Latin ones.
  const std::string latin = AsciiTransliteration(label);
  const std::string_view text = latin;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A byte at or above 0x80 left after transliteration starts a character outside ASCII. Its
    // 10xxxxxx continuation bytes are skipped, so a two-byte character such as 0xC3 0xA9 becomes a
    // single '?'.
    if (c >= 0x80) {
      // One '?' for a whole multi-byte character: skip its continuation bytes.
      out.push_back('?');
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    } else {
      out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
  }
  return out;
}

ExportPicture::ExportPicture(int camera) : camera_(camera) {}

void ExportPicture::PaintCamera(const std::string& jpeg, RgbFrame& picture, int x, int y) {
  // An empty JPEG and one that fails to decode both give the grey field.
  if (!jpeg.empty() && decoder_.Decode(jpeg, kCameraWidth, kCameraHeight, decoded_)) {
    DrawScaled(decoded_, picture, x, y, kCameraWidth, kCameraHeight);
    return;
  }
  FillRect(picture, x, y, kCameraWidth, kCameraHeight, kMissingBackground);
  const std::string_view note = "NO PICTURE";
  DrawText(picture, x + (kCameraWidth - TextWidth(note, 2)) / 2,
           y + (kCameraHeight - kGlyphHeight * 2) / 2, note, 2, kMissingText);
}

void ExportPicture::Paint(const RecordingReader::Frame& frame,
                          const std::vector<std::string>& lines, RgbFrame& picture) {
  picture.Resize(width(), height());
  if (camera_ == 0) {
    for (int slot = 1; slot <= RecordingReader::kSlots; ++slot) {
      // Slots fill a 2 x 2 grid row by row: slot 1 at (0, 0), slot 2 at (320, 0), slot 3 at (0,
      // 240) and slot 4 at (320, 240).
      PaintCamera(frame.jpegs[slot - 1], picture, (slot - 1) % 2 * kCameraWidth,
                  (slot - 1) / 2 * kCameraHeight);
    }
  } else {
    PaintCamera(frame.jpegs[camera_ - 1], picture, 0, 0);
  }
  // The four-camera picture is twice as wide and high, so its text is drawn at scale 2. The band
  // is the widest line plus 2 * scale on each side.
  const int scale = camera_ == 0 ? 2 : 1;
  const int lineHeight = (kGlyphHeight + 3) * scale;
  int bandWidth = 0;
  for (const std::string& line : lines) bandWidth = std::max(bandWidth, TextWidth(line, scale));
  if (lines.empty()) return;
  // Below the strip with the name of the camera at the top left, which stays readable.
  const int top = TileStripHeight(kCameraWidth);
  FillRect(picture, 0, top, bandWidth + 4 * scale,
           lineHeight * static_cast<int>(lines.size()) + 2 * scale, kBand);
  int y = top + 2 * scale;
  for (const std::string& line : lines) {
    DrawText(picture, 2 * scale, y, line, scale, kText);
    y += lineHeight;
  }
}

}  // namespace orvane
