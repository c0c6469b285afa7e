/*
 * PlaybackView plays back a stored recording for one connection. Open looks up the recording's
 * files through the store, opens a RecordingReader, resets the position and replies with a binary
 * description. SetStep, Seek, ShowCamera and NextPart move position_ or change camera_, then call
 * Picture, which reads the frame for the cameras shown and builds the whole reply. AddTile passes
 * a recorded JPEG through when it already has the tile's size and fits kMaxTileScan. Otherwise it
 * decodes and re-encodes the picture, and it falls back to a drawn "NO PICTURE" tile. decoder_,
 * encoder_ and frame_ are reused for every tile.
 */
#include "session/playback_view.h"

#include <algorithm>
#include <bit>

#include "media/bitmap_font.h"
#include "media/picture_stream.h"
#include "recording/recording_store.h"
#include "servicelink/command_catalogue.h"

namespace orvane {

namespace {

CommandReply Refusal(std::string text) {
  return {kReplyRefusal, std::move(text)};
}

// Little-endian: 0x1234 goes out as 0x34, then 0x12.
void PutU16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// Low half first, so 0x00012345 becomes the bytes 45 23 01 00.
void PutU32(std::string& out, uint32_t value) {
  PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(value >> 16));
}

constexpr Rgb kNoPictureBackground{48, 48, 48};
constexpr Rgb kNoPictureText{200, 200, 200};

}  // namespace

PlaybackView::PlaybackView(RecordingStore& store, ServiceEventLog* log)
    : store_(store), log_(log) {}

PlaybackView::~PlaybackView() = default;

CommandReply PlaybackView::Open(std::string_view key, int step) {
  // Closing first means that any refusal below leaves no recording open.
  Close();
  const auto parsed = ParseRecordingKey(key);
  if (!parsed) return Refusal("The recording reference is not valid.");
  const std::vector<StoredRecording> files = store_.FilesOf(*parsed);
  if (files.empty()) return Refusal("There is no recording at " + std::string(key) + ".");
  auto reader = std::make_unique<RecordingReader>();
  if (!reader->Open(files, log_)) return Refusal("The recording cannot be read.");
  reader_ = std::move(reader);
  position_ = 0;
  step_ = step;
  shown_ = false;
  const unsigned slots = reader_->slotMask();
  // A recording with exactly one slot opens on that camera. For a mask of 0b0100, popcount is 1
  // and countr_zero is 2, so camera_ is 3. Any other mask opens on the four-camera view.
  camera_ = std::popcount(slots) == 1 ? std::countr_zero(slots) + 1 : 0;

  const uint32_t frames = reader_->frameCount();
  // 2 + 2 + 2 + 4 + 4 + 1 bytes, matching kDescriptionSize of 15. The duration is rounded to the
  // nearest second at 5 frames per second: 12 frames give (12 + 2) / 5 = 2 s, and 13 frames give 3
  // s.
  std::string description;
  PutU16(description, kViewWidth);
  PutU16(description, kViewHeight);
  PutU16(description, kFramesPerSecond);
  PutU32(description, (frames + kFramesPerSecond / 2) / kFramesPerSecond);
  PutU32(description, frames);
  description.push_back(static_cast<char>(camera_));
  return {kReplyPlayback, description};
}

void PlaybackView::Close() {
  reader_.reset();
}

CommandReply PlaybackView::SetStep(int64_t step) {
  if (!open()) return Refusal("No recording is open.");
  const int64_t count = reader_->frameCount();
  // The step is limited to one recording length either way, and the position moves at once and
  // stops at the ends. With 100 frames, position 95 and step 10, the new position is 99.
  step_ = std::clamp<int64_t>(step, -count, count);
  position_ = static_cast<uint32_t>(std::clamp<int64_t>(position_ + step_, 0, count - 1));
  return Picture();
}

CommandReply PlaybackView::Seek(uint64_t frame) {
  if (!open()) return Refusal("No recording is open.");
  // A frame past the end shows the last frame.
  position_ = static_cast<uint32_t>(std::min<uint64_t>(frame, reader_->frameCount() - 1));
  return Picture();
}

CommandReply PlaybackView::ShowCamera(int camera) {
  if (!open()) return Refusal("No recording is open.");
  if (camera < 0 || camera > RecordingReader::kSlots) return Refusal("Unknown camera.");
  camera_ = camera;
  return Picture();
}

CommandReply PlaybackView::NextPart(uint8_t requestType) {
  if (requestType == kRequestPicture) {
    // The first picture request after Open finds shown_ false and shows frame 0 unmoved. Later
    // requests move by step_ and stop at either end, so step -1 at frame 0 stays at frame 0.
    if (shown_) {
      const int64_t last = static_cast<int64_t>(reader_->frameCount()) - 1;
      position_ = static_cast<uint32_t>(std::clamp<int64_t>(position_ + step_, 0, last));
    }
    return Picture();
  }
  if (!shown_) return Picture();
  return {kReplyText, {}};
}

CommandReply PlaybackView::Picture() {
  // Camera 0 reads all four slots (0xF); camera 2 reads only bit 0b0010.
  const unsigned mask = camera_ == 0 ? 0xFu : 1u << (camera_ - 1);
  reader_->ReadFrame(position_, mask, recorded_);
  std::string payload;
  // The order is capture time, frame index, then the tiles, all in one reply of the last type.
  AppendFrameTimeRecord(payload, ToLocalStamp(recorded_.time));
  AppendFrameIndexRecord(payload, position_);
  // Local to the picture, so the first tile of every reply carries a header.
  std::string lastHeader;
  if (camera_ == 0) {
    const int w = kViewWidth / 2;
    const int h = kViewHeight / 2;
    for (int slot = 1; slot <= RecordingReader::kSlots; ++slot) {
      AddTile(payload, lastHeader, recorded_.jpegs[slot - 1], (slot - 1) % 2 * w,
              (slot - 1) / 2 * h, w, h);
    }
  } else {
    AddTile(payload, lastHeader, recorded_.jpegs[camera_ - 1], 0, 0, kViewWidth, kViewHeight);
  }
  shown_ = true;
  return {kReplyPictureLast, std::move(payload)};
}

void PlaybackView::AddTile(std::string& payload, std::string& lastHeader, const std::string& jpeg,
                           int x, int y, int w, int h) {
  JpegParts tile;
  // When the recorded picture is missing or unusable, the "NO PICTURE" tile stands in. If that
  // also fails to encode, the tile is left out of the reply.
  if (!TileFromRecording(jpeg, w, h, tile) && !NoPictureTile(w, h, tile)) return;
  if (tile.header != lastHeader) {
    if (!AppendHeaderRecord(payload, tile.header)) return;
    lastHeader = tile.header;
  }
  AppendTileRecord(payload, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                   static_cast<uint16_t>(w), static_cast<uint16_t>(h), tile.scan);
}

bool PlaybackView::TileFromRecording(const std::string& jpeg, int w, int h, JpegParts& tile) {
  if (jpeg.empty()) return false;
  // A picture recorded at the tile's size goes out as it was stored.
  int width = 0;
  int height = 0;
  // Pass-through needs all of these: a readable size equal to the tile's, a successful split and a
  // scan within the limit. Otherwise the picture is decoded at the tile's size and encoded again
  // to fit.
  if (decoder_.Size(jpeg, width, height) && width == w && height == h && SplitJpeg(jpeg, tile) &&
      tile.scan.size() <= kMaxTileScan) {
    return true;
  }
  return decoder_.Decode(jpeg, w, h, frame_) && encoder_.EncodeToFit(frame_, kMaxTileScan, tile);
}

bool PlaybackView::NoPictureTile(int w, int h, JpegParts& tile) {
  frame_.Resize(w, h);
  FillRect(frame_, 0, 0, w, h, kNoPictureBackground);
  const std::string_view note = "NO PICTURE";
  // Text is doubled only on a full-view tile. Both the x and y offsets centre it, for example (w -
  // text width) / 2 across.
  const int scale = w >= kViewWidth ? 2 : 1;
  DrawText(frame_, (w - TextWidth(note, scale)) / 2, (h - kGlyphHeight * scale) / 2, note, scale,
           kNoPictureText);
  return encoder_.EncodeToFit(frame_, kMaxTileScan, tile);
}

}  // namespace orvane
