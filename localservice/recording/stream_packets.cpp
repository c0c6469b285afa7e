#include "recording/stream_packets.h"

#include "service_event_log.h"

namespace orvane {

void StreamPackets::Describe(const StreamTrack& track) {
  std::lock_guard lock(mutex_);
  Queue& queue = queues_[track.camera];
  if (queue.track != track) {
    // Packets of the former stream are not decodable with the new description.
    queue.packets.clear();
    queue.bytes = 0;
    queue.needKey = true;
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
