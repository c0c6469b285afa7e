#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "media/jpeg_decoder.h"
#include "media/jpeg_tile_encoder.h"
#include "media/rgb_frame.h"
#include "recording/recording_reader.h"
#include "session/command_reply.h"

namespace orvane {

class RecordingStore;
class ServiceEventLog;

// The playback of one connection: the recording it opened, the frame shown, the step each picture
// request moves by and the camera shown (0 = all four). A picture is one reply: the frame's capture
// time and index, then the tiles, a single camera as it was recorded or the four-camera view as
// four quarter-size tiles. (The panel asks for the rest of a picture in parts only while it plays
// or shows single frames, so a paused player must get each picture whole.)
class PlaybackView {
 public:
  static constexpr int kViewWidth = 320;
  static constexpr int kViewHeight = 240;
  static constexpr uint16_t kFramesPerSecond = 1000 / 200;
  static constexpr size_t kDescriptionSize = 15;

  PlaybackView(RecordingStore& store, ServiceEventLog* log);
  ~PlaybackView();

  // Opens the recording named by a run or hour key. The reply is the playback description (the
  // view size, frames per second, duration in seconds, frame count and the camera shown) or a
  // refusal. The first picture afterwards shows frame 0.
  CommandReply Open(std::string_view key, int step);
  void Close();
  bool open() const { return reader_ != nullptr; }

  // Each replies with the first part of a picture, or a refusal when no recording is open.
  CommandReply SetStep(int64_t step);   // moves by the new step at once
  CommandReply Seek(uint64_t frame);    // clamped to the recording
  CommandReply ShowCamera(int camera);  // 0 = all four, 1-4 = one; the same frame

  // A request without a command: for a picture request, the frame one step on (the first frame
  // after opening); a bare poll gets a picture only when none was sent since the opening, and an
  // empty text otherwise.
  CommandReply NextPart(uint8_t requestType);

  uint32_t position() const { return position_; }
  int camera() const { return camera_; }

 private:
  CommandReply Picture();
  void AddTile(std::string& payload, std::string& lastHeader, const std::string& jpeg, int x, int y,
               int w, int h);
  bool TileFromRecording(const std::string& jpeg, int w, int h, JpegParts& tile);
  bool NoPictureTile(int w, int h, JpegParts& tile);

  RecordingStore& store_;
  ServiceEventLog* log_;
  std::unique_ptr<RecordingReader> reader_;
  uint32_t position_ = 0;
  int64_t step_ = 1;
  int camera_ = 0;
  bool shown_ = false;  // a picture was sent since the opening
  RecordingReader::Frame recorded_;
  JpegDecoder decoder_;
  JpegTileEncoder encoder_;
  RgbFrame frame_;
};

}  // namespace orvane
