/*
 * Drives live and playback previews. Start, step and stop calls enqueue service commands and set
 * the mode, running and ready flags that the poll planner reads. PictureReply parses the picture
 * stream as a run of length-prefixed records. A header becomes the template for tile pictures,
 * each tile is rebuilt from it and announced to the main window, frame records update the
 * PlaybackState, and motion records go to the motion sink. A reply of type 4 marks the picture
 * complete; type 1 marks one pending.
 */
#include "servicelink/preview_composer.h"

#include <cstring>

#include "servicelink/command_catalogue.h"
#include "servicelink/motion_poll_period.h"

namespace orvane {

namespace {

// This reads little-endian, so the caller must make sure s holds the bytes up to at + 1, or at + 3
// for U32.
uint16_t U16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

uint32_t U32(std::string_view s, size_t at) {
  return uint32_t{U16(s, at)} | uint32_t{U16(s, at + 2)} << 16;
}

// Picture stream record kinds.
constexpr uint8_t kKindFrame = 0;
constexpr uint8_t kKindHeader = 1;
constexpr uint8_t kKindTile = 2;
constexpr uint8_t kKindMotion = 0xFF;
constexpr uint8_t kSubKindFrameIndex = 4;

}  // namespace

PreviewComposer::PreviewComposer(IMainWindowLink& window, CommandSink enqueue, MotionSink motion)
    : window_(window), enqueue_(std::move(enqueue)), motion_(std::move(motion)) {}

void PreviewComposer::SetPeriodClass(int periodClass) {
  std::lock_guard lock(mutex_);
  picturePeriod_ = PeriodOfClass(periodClass, picturePeriod_);
}

void PreviewComposer::StartLive(int32_t slot) {
  mode_ = kRunning;
  // Live pictures poll at class 2, every 200 ms.
  SetPeriodClass(2);
  liveSlot_ = slot;
  enqueue_(orvane::StartLive(slot));
  running_ = true;
  suspended_ = false;
}

void PreviewComposer::StartPlayback(std::string_view reference, int32_t step, bool paused) {
  suspended_ = false;
  mode_ = kRunning;
  SetPeriodClass(2);
  // Each playback gets a fresh PlaybackState, so the index, description and requested frame of an
  // earlier recording do not carry over.
  auto playback = std::make_shared<PlaybackState>();
  {
    std::lock_guard lock(mutex_);
    playback_ = playback;
  }
  liveSlot_ = -1;
  // A paused start asks for step 1 but leaves the composer not running, and queues the refresh
  // marker behind the start command.
  if (paused) {
    running_ = false;
    playback->SetLastStep(1);
    enqueue_(orvane::StartPlayback(1, reference));
    enqueue_(std::string(cmd::kRefreshMarker));
  } else {
    playback->SetLastStep(step);
    enqueue_(orvane::StartPlayback(step, reference));
    running_ = true;
  }
}

void PreviewComposer::StopPreview() {
  suspended_ = true;
  liveSlot_ = -1;
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
  }
  running_ = false;
  mode_ = kIdle;
  // After the end command is queued, the playback state is dropped, so Playback() returns null and
  // frame records are ignored.
  enqueue_(EndPreview());
  std::lock_guard lock(mutex_);
  playback_.reset();
}

void PreviewComposer::StepFrames(uint8_t mode, int32_t n) {
  // The mode is set even when there is no playback or the step is zero.
  mode_ = mode;
  auto playback = Playback();
  if (!playback || n == 0) return;
  int64_t i = playback->FrameIndex();
  int64_t c = playback->FrameCount();
  int64_t step = n;
  // The index stays within 0..count-1: at index 95 of 100 frames, +10 becomes +4, and at index 3,
  // -10 becomes -3.
  if (n > 0) {
    // An unknown frame count (no description yet) leaves the step unclamped.
    if (c > 0 && i + n >= c - 1) step = c - 1 - i;
  } else if (i + n < 0) {
    step = -i;
  }
  playback->SetLastStep(static_cast<int32_t>(step));
  enqueue_(SetPlaybackStep(static_cast<int32_t>(step)));
}

void PreviewComposer::RequestFrame(int32_t frame, bool run) {
  // The frame waits in the playback state until the planner takes it and turns it into a
  // show-frame command.
  if (auto playback = Playback()) playback->SetRequestedFrame(frame);
  if (run) running_ = true;
}

void PreviewComposer::AskFrame() {
  enqueue_(std::string(cmd::kNextFrameMarker));
}

void PreviewComposer::AskSingleFrame() {
  // In single-frame mode, the planner sends continuation polls until the picture is ready.
  mode_ = kSingleFrame;
  enqueue_(std::string(cmd::kNextFrameMarker));
}

int32_t PreviewComposer::PicturePeriod() const {
  std::lock_guard lock(mutex_);
  return picturePeriod_;
}

bool PreviewComposer::IsReady() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

std::shared_ptr<PlaybackState> PreviewComposer::Playback() const {
  std::lock_guard lock(mutex_);
  return playback_;
}

int32_t PreviewComposer::TakeRequestedFrame() {
  auto playback = Playback();
  return playback ? playback->TakeRequestedFrame() : -1;
}

std::string PreviewComposer::PendingTile() const {
  std::lock_guard lock(mutex_);
  return pendingTile_;
}

// Tile and position are read under one lock, so they belong to the same tile.
std::string PreviewComposer::PendingTile(int& x, int& y) const {
  std::lock_guard lock(mutex_);
  x = tileX_;
  y = tileY_;
  return pendingTile_;
}

std::string PreviewComposer::RefusalText() const {
  std::lock_guard lock(mutex_);
  return refusalText_;
}

bool PreviewComposer::TileRecord(std::string_view record) {
  // record: length (2), kind (1), x, y, width, height (2 each), scan data.
  if (record.size() < 11 || headerTemplate_.empty()) return false;
  // Positions are signed 16-bit; x is sign-extended into the message's first parameter.
  auto x = static_cast<int16_t>(U16(record, 3));
  auto y = static_cast<int16_t>(U16(record, 5));
  uint16_t width = U16(record, 7);
  uint16_t height = U16(record, 9);
  std::string_view scan = record.substr(11);
  {
    std::lock_guard lock(mutex_);
    pendingTile_.reserve(headerTemplate_.size() + scan.size());
    pendingTile_.assign(headerTemplate_);
    // Size fields are written big-endian into the template copy, so a width of 320 becomes the
    // bytes 0x01, 0x40.
    pendingTile_[kHeightOffset] = static_cast<char>(height >> 8);
    pendingTile_[kHeightOffset + 1] = static_cast<char>(height);
    pendingTile_[kWidthOffset] = static_cast<char>(width >> 8);
    pendingTile_[kWidthOffset + 1] = static_cast<char>(width);
    pendingTile_.append(scan);
    tileX_ = x;
    tileY_ = y;
  }
  window_.Send(WM_PICTURE_TILE, static_cast<uintptr_t>(static_cast<intptr_t>(x)), y);
  return true;
}

bool PreviewComposer::FrameRecord(std::string_view data) {
  if (data.empty()) return false;
  auto playback = Playback();
  // Sub-kind 4 carries a 32-bit frame index, and any other first byte means the time form; without
  // a playback state, both are accepted and ignored.
  if (static_cast<uint8_t>(data[0]) == kSubKindFrameIndex) {
    if (data.size() < 5) return false;
    if (playback) playback->SetFrameIndex(U32(data, 1));
    return true;
  }
  // The time form: year (2), month, day, hour, minute, second, milliseconds (2).
  if (data.size() < 10) return false;
  if (playback) {
    FrameTimestamp t;
    t.year = U16(data, 1);
    t.month = uint8_t(data[3]);
    t.day = uint8_t(data[4]);
    t.hour = uint8_t(data[5]);
    t.minute = uint8_t(data[6]);
    t.second = uint8_t(data[7]);
    t.millisecond = U16(data, 8);
    playback->SetFrameTime(t);
  }
  return true;
}

void PreviewComposer::PictureReply(std::string_view payload, uint8_t type) {
  std::string_view rest = payload;
  while (!rest.empty()) {
    // A malformed record ends parsing and skips the ready handling at the end.
    if (rest.size() < 3) return;
    // The length counts the bytes after the length field, so a record spans length + 2 bytes:
    // length 9 with 11 bytes left takes the whole rest.
    auto length = static_cast<int16_t>(U16(rest, 0));
    // A record must hold its kind byte and fit inside the payload.
    if (length < 1 || static_cast<size_t>(length) + 2 > rest.size()) return;
    std::string_view record = rest.substr(0, static_cast<size_t>(length) + 2);
    std::string_view data = record.substr(3);
    switch (static_cast<uint8_t>(record[2])) {
      case kKindHeader:
        // A header too short to carry the picture size cannot serve as template.
        if (data.size() >= kMinHeaderSize) {
          headerTemplate_.assign(data);
        } else {
          headerTemplate_.clear();
        }
        break;
      case kKindTile:
        if (!TileRecord(record)) return;
        break;
      case kKindFrame:
        if (!FrameRecord(data)) return;
        break;
      case kKindMotion:
        // The sink receives the payload from this record to the end, not just the record, and
        // parsing then goes on with the next record.
        if (motion_) motion_(rest);
        break;
      // Unknown kinds are skipped by their length.
      default:
        break;
    }
    rest.remove_prefix(record.size());
  }
  // Type 4 completes a picture and type 1 starts one, so IsReady stays false in between.
  if (type == 4) {
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    window_.Send(WM_PICTURE_DONE, 0, 0);
  } else if (type == 1) {
    std::lock_guard lock(mutex_);
    ready_ = false;
  }
}

void PreviewComposer::PlaybackDescription(std::string_view payload) {
  // Frames per second are at offset 4, duration at 6, frame count at 10 and camera at 14, all
  // little-endian; the first four bytes are not read.
  if (payload.size() < 15) return;
  uint16_t fps = U16(payload, 4);
  if (auto playback = Playback()) {
    playback->SetDescription(fps, U32(payload, 6), U32(payload, 10), uint8_t(payload[14]));
  }
  if (fps != 0) {
    std::lock_guard lock(mutex_);
    // 25 fps gives a 40 ms picture period, and 3 fps gives 333 ms.
    picturePeriod_ = 1000 / fps;
  }
  window_.Send(WM_RECORD_PARAMETERS, 0, 0);
}

void PreviewComposer::Refusal(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    refusalText_ = text;
  }
  window_.Send(WM_PREVIEW_TEXT, 0, 0);
  // Stopping also queues the end-of-preview command and drops the playback state.
  StopPreview();
}

}  // namespace orvane
