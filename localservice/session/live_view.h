#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "media/jpeg_tile_encoder.h"
#include "media/rgb_frame.h"
#include "session/command_reply.h"

namespace orvane {

class LocalServiceState;
class ServiceEventLog;

// The live preview of one connection: which slot it shows and the parts of the picture still to be
// sent. A picture is a JPEG header record, one tile record per camera in use (one 320 x 240 tile,
// or up to four 160 x 120 tiles for slot 0) and the motion record; each tile travels in its own
// reply, type 1 while more follow and type 4 for the last. A slot without a camera gets a black
// tile, which goes with the last reply. With the detailed log, each picture
// writes one line: its number in the session, the moment it was rendered on the monotonic clock
// (the one every process of the machine shares, so a client can tell how long the picture took to
// reach its screen) and the time spent rendering and encoding it.
class LiveView {
 public:
  static constexpr int kViewWidth = 320;
  static constexpr int kViewHeight = 240;

  explicit LiveView(LocalServiceState& state, ServiceEventLog* log = nullptr, uint64_t session = 0)
      : state_(state), log_(log), session_(session) {}

  // Starts showing slot 0..4. False, with the text for the panel, when the slot shows no camera.
  bool Start(int slot, std::string& refusal);
  // Ends the preview at the panel's request (or on a refusal).
  void Stop();
  // A picture request on a connection whose preview was neither started nor ended: the panel kept
  // its preview across a reconnection or a restart of the service. Shows the slot last started on
  // any connection, else the quad view.
  void Resume();
  bool running() const { return slot_ >= 0; }
  int slot() const { return slot_; }

  // The reply to a picture request: the next part of the picture being sent, or the first part of
  // a new picture. Without a running preview: an empty last part, which completes the picture.
  CommandReply NextPart(std::chrono::system_clock::time_point when);

 private:
  void BuildPicture(std::chrono::system_clock::time_point when);

  LocalServiceState& state_;
  ServiceEventLog* log_;
  uint64_t session_;
  uint64_t pictures_ = 0;
  int slot_ = -1;
  bool ended_ = false;
  std::deque<std::string> parts_;
  JpegTileEncoder encoder_;
  RgbFrame frame_;
};

}  // namespace orvane
