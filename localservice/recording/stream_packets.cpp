#include "recording/stream_packets.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <algorithm>

#include "service_event_log.h"

namespace orvane {

namespace {

// Whether an H.264 or H.265 packet with start codes holds (a slice of) a picture rather than only
// parameter sets or supplemental information; other packets count as pictures.
bool HoldsPicture(int codecId, const std::string& bytes) {
  if (codecId != AV_CODEC_ID_H264 && codecId != AV_CODEC_ID_HEVC) return true;
  bool units = false;
  for (size_t at = bytes.find(std::string("\0\0\1", 3));
       at != std::string::npos && at + 3 < bytes.size();
       at = bytes.find(std::string("\0\0\1", 3), at + 3)) {
    units = true;
    const auto header = static_cast<uint8_t>(bytes[at + 3]);
    if (codecId == AV_CODEC_ID_H264 ? (header & 0x1F) >= 1 && (header & 0x1F) <= 5
                                    : ((header >> 1) & 0x3F) < 32) {
      return true;
    }
  }
  return !units;
}

// Parameter sets held for the picture that follows them, at most this much.
constexpr size_t kMaxPrefix = 64 << 10;

}  // namespace

void StreamPackets::Describe(const StreamTrack& track) {
  std::lock_guard lock(mutex_);
  Queue& queue = queues_[track.camera];
  if (queue.track != track) {
    // Packets of the former stream are not decodable with the new description.
    queue.packets.clear();
    queue.bytes = 0;
    queue.needKey = true;
    queue.prefix.clear();
  }
  queue.track = track;
  queue.live = true;
}

void StreamPackets::End(const std::string& camera) {
  std::lock_guard lock(mutex_);
  const auto it = queues_.find(camera);
  if (it == queues_.end()) return;
  it->second.live = false;
  it->second.packets.clear();
  it->second.bytes = 0;
  it->second.needKey = true;
}

void StreamPackets::DropFirstGroup(Queue& queue) {
  do {
    queue.bytes -= queue.packets.front().bytes.size();
    queue.packets.pop_front();
  } while (!queue.packets.empty() && !queue.packets.front().key);
}

void StreamPackets::Push(const std::string& camera, StreamPacket packet) {
  bool logOverflow = false;
  {
    std::lock_guard lock(mutex_);
    const auto it = queues_.find(camera);
    if (it == queues_.end() || !it->second.live) return;
    Queue& queue = it->second;
    // Parameter sets sent apart from the picture they precede go into that picture's packet.
    if (!HoldsPicture(queue.track.codecId, packet.bytes)) {
      if (queue.prefix.size() + packet.bytes.size() <= kMaxPrefix) queue.prefix += packet.bytes;
      return;
    }
    if (!queue.prefix.empty()) {
      packet.bytes.insert(0, queue.prefix);
      queue.prefix.clear();
    }
    if (!queue.packets.empty() && packet.dts <= queue.packets.back().dts) {
      // One picture delivered in parts (its slices in several packets, which a stream's first
      // picture may even carry with times that go back): stored as one.
      StreamPacket& picture = queue.packets.back();
      queue.bytes += packet.bytes.size();
      picture.bytes += packet.bytes;
      picture.key = picture.key || packet.key;
      picture.duration = std::max(picture.duration, packet.duration);
      return;
    }
    const bool recorded = std::chrono::steady_clock::now() - queue.taken < kTakenRecently;
    if (packet.key && !recorded) {
      queue.packets.clear();
      queue.bytes = 0;
    }
    // After a loss, nothing is kept before the next key frame.
    if (packet.key) queue.needKey = false;
    if (queue.needKey) return;
    queue.bytes += packet.bytes.size();
    queue.packets.push_back(std::move(packet));
    if (queue.bytes > kMaxQueuedBytes) {
      while (queue.bytes > kMaxQueuedBytes && !queue.packets.empty()) DropFirstGroup(queue);
      queue.needKey = queue.packets.empty();
      logOverflow = recorded && !queue.overflowLogged;
      queue.overflowLogged = true;
    } else if (queue.bytes < kMaxQueuedBytes / 2) {
      queue.overflowLogged = false;
    }
  }
  if (logOverflow && log_) {
    log_->Write("The recording of " + camera + " falls behind: older pictures were dropped");
  }
}

bool StreamPackets::Take(int slot, StreamTrack& track, std::vector<StreamPacket>& packets) {
  packets.clear();
  std::lock_guard lock(mutex_);
  for (auto& [camera, queue] : queues_) {
    if (!queue.live || queue.track.slot != slot) continue;
    track = queue.track;
    packets.assign(std::make_move_iterator(queue.packets.begin()),
                   std::make_move_iterator(queue.packets.end()));
    queue.packets.clear();
    queue.bytes = 0;
    queue.taken = std::chrono::steady_clock::now();
    return true;
  }
  return false;
}

}  // namespace orvane
