#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvane {

class ServiceEventLog;

// A camera's coded stream as its capture thread receives it: the codec (FFmpeg's AVCodecID:
// H.264, H.265 or MJPEG), the picture size, the codec's extra data (parameter sets) and the time
// base of the packets' times. slot is the preview slot (1-4) the camera is shown in, 0 for none.
struct StreamTrack {
  std::string camera;
  int slot = 0;
  int codecId = 0;
  int width = 0;
  int height = 0;
  std::string extradata;
  int timeBaseNum = 1;
  int timeBaseDen = 90000;

  bool operator==(const StreamTrack&) const = default;
};

// One coded picture of a stream: its times in the track's time base, whether it is a key frame,
// its bytes, and the moment it was received (which places the stream on the wall clock).
struct StreamPacket {
  int64_t pts = 0;
  int64_t dts = 0;
  int64_t duration = 0;
  bool key = false;
  std::string bytes;
  std::chrono::system_clock::time_point received;
};

// Where capture threads hand their packets. None of the calls blocks for longer than a short lock.
class PacketSink {
 public:
  virtual ~PacketSink() = default;
  // A stream (re)opened, or its description changed; packets that follow belong to it.
  virtual void Describe(const StreamTrack& track) = 0;
  virtual void Push(const std::string& camera, StreamPacket packet) = 0;
  // The stream went away (camera lost or stopped).
  virtual void End(const std::string& camera) = 0;
};

// The packets of every streaming camera, waiting for the recorder. Each camera has a bounded
// queue: while the recorder takes a camera's packets and falls behind, the oldest whole group of
// pictures (a key frame and what follows it up to the next) is dropped, logged once until the
// queue has room again; while nobody takes them, only the packets since the latest key frame are
// kept, so that recording can begin at once with a key frame. Parameter sets that arrive in a
// packet of their own go into the packet of the picture that follows, and parts of one picture that
// arrive as separate packets (times that do not go forward) are joined into one packet.
class StreamPackets : public PacketSink {
 public:
  static constexpr size_t kMaxQueuedBytes = 16u << 20;
  // How long after the recorder's last take a camera still counts as being recorded.
  static constexpr std::chrono::seconds kTakenRecently{2};

  explicit StreamPackets(ServiceEventLog* log = nullptr) : log_(log) {}

  void Describe(const StreamTrack& track) override;
  void Push(const std::string& camera, StreamPacket packet) override;
  void End(const std::string& camera) override;

  // The stream of the camera in a slot: its description and the packets received since the last
  // take, oldest first. False when no live stream is shown in that slot.
  bool Take(int slot, StreamTrack& track, std::vector<StreamPacket>& packets);

 private:
  struct Queue {
    StreamTrack track;
    std::deque<StreamPacket> packets;
    size_t bytes = 0;
    bool live = false;
    bool needKey = true;  // packets were lost: the next one kept must be a key frame
    std::string prefix;   // parameter sets waiting for their picture
    bool overflowLogged = false;
    std::chrono::steady_clock::time_point taken;
  };
  void DropFirstGroup(Queue& queue);

  ServiceEventLog* log_;
  std::mutex mutex_;
  std::map<std::string, Queue> queues_;
};

}  // namespace orvane
