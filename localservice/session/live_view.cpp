/*
 * LiveView turns one connection's picture requests into a multi-part picture. Start checks that
 * the slot shows a camera and records it in the shared state as the last live slot. Resume uses
 * that record for a connection that neither started nor ended a preview. NextPart builds a whole
 * picture into parts_ when the queue is empty, then hands out one part per call. BuildPicture
 * renders each camera into the reused frame_, encodes it to fit kMaxTileScan and queues one part
 * per camera; black tiles and the motion record go into the last part.
 */
#include "session/live_view.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "capture/scene_renderer.h"
#include "local_service_state.h"
#include "media/picture_stream.h"
#include "service_event_log.h"

namespace orvane {

// Queued parts are dropped first, so a restart never sends the rest of an older picture. A slot
// outside 0..kSlots leaves anyCamera false, so slot 7 is refused with "No camera is in slot 7."
bool LiveView::Start(int slot, std::string& refusal) {
  parts_.clear();
  slot_ = -1;
  bool anyCamera = false;
  if (slot == 0) {
    for (int s = 1; s <= CameraList::kSlots; ++s) anyCamera = anyCamera || state_.CameraInSlot(s);
  } else if (slot >= 1 && slot <= CameraList::kSlots) {
    anyCamera = state_.CameraInSlot(slot).has_value();
  }
  if (!anyCamera) {
    refusal =
        slot == 0 ? "No camera is in use." : "No camera is in slot " + std::to_string(slot) + ".";
    return false;
  }
  slot_ = slot;
  // Stored in the shared state rather than here, so that Resume on a later connection can pick up
  // the same slot.
  state_.SetLastLiveSlot(slot);
  return true;
}

// ended_ makes every later Resume on this connection do nothing. Clearing the last live slot makes
// Resume on another connection fall back to the quad view.
void LiveView::Stop() {
  slot_ = -1;
  ended_ = true;
  parts_.clear();
  state_.SetLastLiveSlot(-1);
}

// If Start refuses because no camera is in use, its text is discarded and the preview stays
// stopped. NextPart then keeps answering with empty last parts.
void LiveView::Resume() {
  if (running() || ended_) return;
  const int last = state_.LastLiveSlot();
  std::string ignored;
  Start(last >= 0 ? last : 0, ignored);
}

// Parts are built only when the queue is empty, so `when` matters only for the first request of
// each picture. For a picture of three parts, the first call builds it and returns part 1 with the
// part type, the second returns part 2, and the third returns part 3 with the last type.
CommandReply LiveView::NextPart(std::chrono::system_clock::time_point when) {
  if (slot_ < 0) return {kReplyPictureLast, {}};
  if (parts_.empty()) BuildPicture(when);
  CommandReply reply;
  reply.payload = std::move(parts_.front());
  parts_.pop_front();
  reply.type = parts_.empty() ? kReplyPictureLast : kReplyPicturePart;
  return reply;
}

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

void LiveView::BuildPicture(std::chrono::system_clock::time_point when) {
  using Steady = std::chrono::steady_clock;
  const Steady::time_point started = Steady::now();
  Steady::duration rendering{}, encoding{};
  struct Tile {
    int slot, x, y, w, h;
  };
  std::vector<Tile> tiles;
  // Quad layout: slot s goes to column (s - 1) % 2 and row (s - 1) / 2. Slot 3, for example, lands
  // at x 0, y 120 with a 160 x 120 tile.
  if (slot_ == 0) {
    const int w = kViewWidth / 2;
    const int h = kViewHeight / 2;
    for (int s = 1; s <= CameraList::kSlots; ++s) {
      tiles.push_back({s, (s - 1) % 2 * w, (s - 1) / 2 * h, w, h});
    }
  } else {
    tiles.push_back({slot_, 0, 0, kViewWidth, kViewHeight});
  }

  std::string lastHeader;
  // The tile's records into `part`: a header goes before the first tile and again whenever the
  // tables change (a tile that needed a lower quality to fit).
  const auto append = [&](const Tile& tile, std::string& part) {
    const Steady::time_point encodeStart = Steady::now();
    JpegParts jpeg;
    const bool encoded = encoder_.EncodeToFit(frame_, kMaxTileScan, jpeg);
    encoding += Steady::now() - encodeStart;
    // A tile that cannot be encoded small enough is left out, and `part` stays empty.
    if (!encoded) return;
    if (jpeg.header != lastHeader) {
      // If the header record cannot be added, the tile is skipped too. lastHeader is left
      // unchanged, so the next tile tries the header again.
      if (!AppendHeaderRecord(part, jpeg.header)) return;
      lastHeader = jpeg.header;
    }
    AppendTileRecord(part, static_cast<uint16_t>(tile.x), static_cast<uint16_t>(tile.y),
                     static_cast<uint16_t>(tile.w), static_cast<uint16_t>(tile.h), jpeg.scan);
  };
  std::vector<Tile> empty;
  for (const Tile& tile : tiles) {
    const auto camera = state_.CameraInSlot(tile.slot);
    if (!camera) {
      empty.push_back(tile);
      continue;
    }
    const Steady::time_point renderStart = Steady::now();
    frame_.Resize(tile.w, tile.h);
    state_.RenderCamera(camera->first, camera->second, frame_, when);
    rendering += Steady::now() - renderStart;
    std::string part;
    append(tile, part);
    // A camera whose tile failed gets no reply of its own.
    if (!part.empty()) parts_.push_back(std::move(part));
  }
  // Counted before the black tiles and any placeholder part are added, so the log reports camera
  // tiles only.
  const size_t tileCount = parts_.size();
  // This guarantees at least one part, even when every camera tile failed. NextPart always has a
  // front to pop, and the motion record always has a place to go.
  if (parts_.empty()) parts_.emplace_back();
  // A slot without a camera is painted black, with the last tile, so that nothing of an earlier
  // picture (another view, a camera since taken out) stays in its place on the panel.
  for (const Tile& tile : empty) {
    frame_.Resize(tile.w, tile.h);
    std::fill(frame_.pixels.begin(), frame_.pixels.end(), uint8_t{0});
    append(tile, parts_.back());
  }
  // The motion record always travels in the reply of the last type.
  AppendMotionRecord(parts_.back(), state_.Motion(when));
  ++pictures_;

  // Timings are measured for every picture, but the line is written only with the detailed log;
  // snprintf cuts it at 255 characters.
  if (log_ == nullptr || !log_->Detailed()) return;
  size_t bytes = 0;
  for (const std::string& part : parts_) bytes += part.size();
  char line[256];
  std::snprintf(line, sizeof line,
                "Session %llu picture %llu rendered at %.6f s of the monotonic clock: slot %d, "
                "%zu tiles, %zu bytes, render %.3f ms, encode %.3f ms",
                static_cast<unsigned long long>(session_),
                static_cast<unsigned long long>(pictures_),
                std::chrono::duration<double>(started.time_since_epoch()).count(), slot_, tileCount,
                bytes, Milliseconds(rendering), Milliseconds(encoding));
  log_->Write(line);
}

}  // namespace orvane
