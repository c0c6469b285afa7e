/*
 * Reads the RTSP network cameras. Each camera gets a main-stream thread and, when a sub-stream is
 * set, a second thread. The main thread passes every video packet to the PacketSink for recording
 * and reports camera health. Pictures are decoded only while someone draws the camera: from the
 * sub-stream while it delivers, otherwise from the main stream. Decoded frames go into
 * Worker::latest under pictureMutex, and Draw scales them to RGB on demand through a cached
 * swscale context. Workers are added, removed and stopped as in NetworkCameras: taken out under
 * workersMutex_, then signalled and joined without it.
 */
#include "capture/rtsp_cameras.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "base/settings.h"
#include "capture/camera_workers.h"
#include "local_service_state.h"
#include "recording/stream_packets.h"
#include "service_event_log.h"
#include "servicelink/rtsp_reader.h"

namespace orvane {

namespace {

using Steady = std::chrono::steady_clock;

// A stream whose pictures nobody waits for is read in batches of this long: a few wake-ups a
// second instead of several for each picture.
constexpr std::chrono::milliseconds kUnwatchedBatch{100};

}  // namespace

bool RtspTransportIsUdp(const std::string& cameraName) {
  // The comparison ignores case, so "UDP" counts too. Any other value, including a missing one,
  // means TCP.
  std::string value = ReadSetting(cfg::CameraSection(cameraName), cfg::kCameraRtspTransport, "");
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value == "udp";
}

std::string RtspSubStreamAddress(std::string_view mainAddress, std::string_view setting) {
  while (!setting.empty() && setting.front() == ' ') setting.remove_prefix(1);
  while (!setting.empty() && setting.back() == ' ') setting.remove_suffix(1);
  if (setting.empty()) return {};
  if (IsRtspAddress(setting)) return std::string(setting);
  while (!setting.empty() && setting.front() == '/') setting.remove_prefix(1);
  const size_t schemeEnd = mainAddress.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  const size_t pathStart = mainAddress.find('/', schemeEnd + 3);
  return std::string(mainAddress.substr(0, pathStart)) + "/" + std::string(setting);
}

std::vector<std::string> RtspMainAddresses(const IpCameraRecord& record) {
  const IpCameraAddresses addresses = ParseAddressList(record.addressList);
  // When the list's base is not RTSP, a record address that is RTSP stands alone. Otherwise the
  // result is empty and FromRecords skips the camera.
  if (!IsRtspAddress(addresses.base)) {
    if (IsRtspAddress(record.address)) return {record.address};
    return {};
  }
  std::vector<std::string> urls = CameraTestUrls(addresses.base, addresses.paths);
  // A path that worked (the only one left after the test) goes first.
  if (urls.size() == 2) std::swap(urls[0], urls[1]);
  return urls;
}

// One camera: its readers and what they share with Draw.
struct RtspCameras::Worker {
  Camera camera;
  std::thread main;
  std::thread sub;
  std::atomic<bool> stop{false};
  std::mutex wakeMutex;
  std::condition_variable wake;

  // Guards the members up to `scaler`.
  mutable std::mutex pictureMutex;
  // Allocated in the constructor and freed in the destructor. "Empty" means data[0] is null.
  AVFrame* latest = nullptr;  // the newest decoded picture, empty when none
  // Starts true so the first MJPEG picture is not skipped.
  bool drawnSinceLatest = true;
  Steady::time_point lastDraw{};
  Steady::time_point lastViewDraw{};  // of a picture larger than motion detection's
  SwsContext* scaler = nullptr;

  // These atomics are read across threads without pictureMutex. subLive is set on the sub-stream's
  // first packet and cleared when that stream ends.
  std::atomic<bool> motionOn{false};
  std::atomic<bool> subLive{false};
  std::atomic<uint64_t> packets{0};
  std::atomic<uint64_t> decoded{0};
  std::atomic<uint64_t> opened{0};

  Worker() : latest(av_frame_alloc()) {}
  ~Worker() {
    if (scaler) sws_freeContext(scaler);
    av_frame_free(&latest);
  }
  void ClearPicture() {
    std::lock_guard lock(pictureMutex);
    av_frame_unref(latest);
  }
};

RtspCameras::RtspCameras(LocalServiceState& state, ServiceEventLog* log, PacketSink* sink,
                         RtspOptions limits)
    : state_(state), log_(log), sink_(sink), limits_(std::move(limits)) {}

RtspCameras::~RtspCameras() {
  Stop();
}

std::vector<RtspCameras::Camera> RtspCameras::FromRecords(
    const std::vector<std::pair<int, IpCameraRecord>>& records) {
  std::vector<Camera> cameras;
  for (const auto& [index, record] : records) {
    const std::vector<std::string> mains = RtspMainAddresses(record);
    if (mains.empty()) continue;
    Camera camera;
    camera.index = index;
    camera.name = record.name;
    for (const std::string& main : mains) camera.mains.push_back(RtspAddressWithoutLogin(main));
    camera.login = CameraLogin{record.authorization, record.login, record.password};
    camera.sub = RtspAddressWithoutLogin(RtspSubStreamAddress(
        camera.mains.front(),
        ReadSetting(cfg::CameraSection(record.name), cfg::kCameraSubStream, "")));
    camera.udp = RtspTransportIsUdp(record.name);
    cameras.push_back(std::move(camera));
  }
  return cameras;
}

void RtspCameras::Start(std::vector<Camera> cameras) {
  for (Camera& camera : cameras) Add(std::move(camera));
}

void RtspCameras::Add(Camera camera) {
  // Ignoring a camera without a main address keeps RunMain from indexing an empty mains.
  if (camera.mains.empty()) return;
  auto worker = std::make_unique<Worker>();
  worker->camera = std::move(camera);
  {
    Worker* w = worker.get();
    if (log_) {
      log_->Write(w->camera.name + " streams from " + w->camera.mains.front() +
                  (w->camera.mains.size() > 1
                       ? " (or " + std::to_string(w->camera.mains.size() - 1) + " more)"
                       : "") +
                  (w->camera.sub.empty() ? "" : ", sub-stream " + w->camera.sub) + " over " +
                  (w->camera.udp ? "UDP" : "TCP"));
    }
    // The threads start before push_back. w stays valid because only ownership of the Worker
    // moves.
    w->main = std::thread([this, w] { RunMain(*w); });
    if (!w->camera.sub.empty()) w->sub = std::thread([this, w] { RunSub(*w); });
  }
  std::lock_guard lock(workersMutex_);
  workers_.push_back(std::move(worker));
}

void RtspCameras::Remove(int index) {
  auto removed = TakeCameraWorkers(workersMutex_, workers_, index);
  StopAndJoin(removed);
}

void RtspCameras::Stop() {
  auto all = TakeCameraWorkers(workersMutex_, workers_, kAllCameraWorkers);
  StopAndJoin(all);
}

void RtspCameras::StopAndJoin(std::vector<std::unique_ptr<Worker>>& workers) {
  for (auto& worker : workers) {
    {
      std::lock_guard lock(worker->wakeMutex);
      worker->stop = true;
    }
    worker->wake.notify_all();
  }
  for (auto& worker : workers) {
    if (worker->main.joinable()) worker->main.join();
    if (worker->sub.joinable()) worker->sub.join();
  }
  workers.clear();
}

bool RtspCameras::Has(int index) const {
  std::lock_guard lock(workersMutex_);
  return std::any_of(workers_.begin(), workers_.end(),
                     [index](const auto& w) { return w->camera.index == index; });
}

RtspCameras::Counts RtspCameras::CountsOf(int index) const {
  std::lock_guard lock(workersMutex_);
  for (const auto& worker : workers_) {
    if (worker->camera.index != index) continue;
    return Counts{worker->packets.load(), worker->decoded.load(), worker->opened.load(),
                  worker->subLive.load()};
  }
  // A camera that is not running gets all-zero counts.
  return {};
}

bool RtspCameras::Draw(int index, RgbFrame& frame) {
  std::lock_guard workersLock(workersMutex_);
  for (const auto& worker : workers_) {
    if (worker->camera.index != index) continue;
    Worker& w = *worker;
    const auto now = Steady::now();
    std::lock_guard lock(w.pictureMutex);
    // The draw time is recorded even when there is no picture yet, so the reader threads start
    // decoding. Scaling runs while both workersMutex_ and pictureMutex are held.
    w.lastDraw = now;
    // Motion detection samples small pictures of every camera in a slot; those ask for decoding
    // only while detection is switched on for the camera.
    if (frame.width > LocalServiceState::kMotionFrameWidth ||
        frame.height > LocalServiceState::kMotionFrameHeight) {
      w.lastViewDraw = now;
    }
    const AVFrame* latest = w.latest;
    if (!latest->data[0] || frame.width <= 0 || frame.height <= 0) return false;
    w.scaler = sws_getCachedContext(
        w.scaler, latest->width, latest->height, static_cast<AVPixelFormat>(latest->format),
        frame.width, frame.height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!w.scaler) return false;
    // The RGB24 destination is one plane with a stride of width*3. A scale that yields fewer rows
    // than frame.height counts as failed.
    frame.Resize(frame.width, frame.height);
    uint8_t* planes[4] = {frame.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame.width * 3, 0, 0, 0};
    if (sws_scale(w.scaler, latest->data, latest->linesize, 0, latest->height, planes, strides) !=
        frame.height) {
      return false;
    }
    w.drawnSinceLatest = true;
    return true;
  }
  return false;
}

// A viewing-size draw within kPicturesWanted always asks for pictures. Motion-size draws ask only
// while motionOn is set.
bool RtspCameras::PicturesWanted(Worker& worker, Steady::time_point now) {
  std::lock_guard lock(worker.pictureMutex);
  const bool view = now - worker.lastViewDraw < kPicturesWanted;
  const bool motion = worker.motionOn && now - worker.lastDraw < kPicturesWanted;
  return view || motion;
}

// Asks the service state about each slot and returns 0 when the camera is in none of them.
int RtspCameras::SlotOf(int index) const {
  for (int slot = 1; slot <= CameraList::kSlots; ++slot) {
    const auto camera = state_.CameraInSlot(slot);
    if (camera && camera->first == index) return slot;
  }
  return 0;
}

bool RtspCameras::Sleep(Worker& worker, std::chrono::milliseconds pause) {
  std::unique_lock lock(worker.wakeMutex);
  return worker.wake.wait_for(lock, pause, [&worker] { return worker.stop.load(); });
}

// Used with both RtspReader and RtspInput. Returns whether any packet arrived, which callers treat
// as delivered.
template <typename Input>
bool RtspCameras::ReadStream(Worker& worker, Input& input, bool main) {
  const Camera& camera = worker.camera;
  const AVCodecParameters* video = input.video();
  const bool intraOnly = video->codec_id == AV_CODEC_ID_MJPEG;
  StreamTrack track;
  track.camera = camera.name;
  track.codecId = video->codec_id;
  track.width = video->width;
  track.height = video->height;
  if (video->extradata && video->extradata_size > 0) {
    track.extradata.assign(reinterpret_cast<const char*>(video->extradata),
                           static_cast<size_t>(video->extradata_size));
  }
  track.timeBaseNum = input.timeBaseNum();
  track.timeBaseDen = input.timeBaseDen();
  AVPacket* packet = av_packet_alloc();
  RtspPictureDecoder decoder;
  bool decoderReady = false;
  bool decoderFailed = false;
  bool decoding = false;
  bool any = false;
  // Backdating by kLookAround makes the first packet check the slot at once.
  auto lookedAt = Steady::now() - kLookAround;
  bool described = false;
  int64_t lastDts = 0;
  while (!worker.stop) {
    if (input.ReadVideoPacket(packet) < 0) break;
    const auto now = Steady::now();
    if (!any) {
      any = true;
      if (main) {
        state_.ReportCameraHealth(camera.index, true);
      } else {
        worker.subLive = true;
        if (log_) log_->Write(camera.name + ": sub-stream delivers pictures");
      }
    }
    if (main) {
      if (now - lookedAt >= kLookAround) {
        lookedAt = now;
        // The slot decides which recording the packets belong to; a move to another slot tells
        // the recorder again.
        const int slot = SlotOf(camera.index);
        // described forces a Describe on the first check even when the slot is 0. End at the
        // bottom therefore always follows a Describe.
        if (slot != track.slot || !described) {
          described = true;
          track.slot = slot;
          if (sink_) sink_->Describe(track);
        }
        bool asked = false;
        {
          std::lock_guard lock(worker.pictureMutex);
          asked = now - worker.lastDraw < kPicturesWanted;
        }
        // The motion setting is re-read at most once per kLookAround, and only while the camera is
        // being drawn.
        if (asked) {
          worker.motionOn = !ReadSetting(cfg::MotionsSection(camera.name), cfg::kMotionIgnore,
                                         cfg::kMotionIgnoreDefault);
        }
      }
      if (sink_) {
        StreamPacket out;
        // Example: after a packet with dts 900, packets with no timestamps get 901, 902 and so on.
        // pts falls back to the dts chosen here.
        const int64_t dts = packet->dts != AV_NOPTS_VALUE   ? packet->dts
                            : packet->pts != AV_NOPTS_VALUE ? packet->pts
                                                            : lastDts + 1;
        out.dts = dts;
        out.pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : dts;
        out.duration = packet->duration;
        out.key = (packet->flags & AV_PKT_FLAG_KEY) != 0 || intraOnly;
        out.bytes.assign(reinterpret_cast<const char*>(packet->data),
                         static_cast<size_t>(packet->size));
        out.received = std::chrono::system_clock::now();
        lastDts = dts;
        sink_->Push(camera.name, std::move(out));
      }
      ++worker.packets;
    }
    // Pictures come from the sub-stream while it delivers, else from the main stream.
    const bool picturesHere = !main || !worker.subLive;
    const bool wanted = picturesHere && PicturesWanted(worker, now);
    // Only input types that offer SetBatchTime are told. A wanted stream gets 0, so every packet
    // wakes the reader.
    if constexpr (requires { input.SetBatchTime(kUnwatchedBatch); }) {
      input.SetBatchTime(wanted ? std::chrono::milliseconds(0) : kUnwatchedBatch);
    }
    if (wanted) {
      const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0 || intraOnly;
      // Decoding starts only at a key packet. A failed start is not retried for the rest of this
      // stream.
      if (!decoding && key && !decoderFailed) {
        std::string error;
        if (!decoderReady) decoderReady = decoder.Start(video, error);
        decoderFailed = !decoderReady;
        if (decoderFailed && log_)
          log_->Write(camera.name + ": cannot decode the stream: " + error);
        decoding = decoderReady;
      }
      bool skip = !decoding;
      if (decoding && intraOnly) {
        // Every picture stands alone: decode only when the last one was drawn.
        std::lock_guard lock(worker.pictureMutex);
        // Skips MJPEG pictures while the last decoded one has not been drawn yet.
        skip = !worker.drawnSinceLatest && worker.latest->data[0];
      }
      if (!skip) {
        decoder.Decode(packet, [&](int, int, bool) {
          ++worker.decoded;
          std::lock_guard lock(worker.pictureMutex);
          av_frame_unref(worker.latest);
          decoder.ShareLast(worker.latest);
          worker.drawnSinceLatest = false;
        });
      }
    } else if (decoding) {
      decoder.Reset();
      decoding = false;
      // Handing over to the sub-stream keeps the picture until its own comes.
      if (picturesHere) worker.ClearPicture();
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  if (main && sink_ && any) sink_->End(camera.name);
  return any;
}

RtspCameras::Outcome RtspCameras::OpenAndRead(Worker& worker, const std::string& url,
                                              const RtspOptions& options, RtspProbe& probe,
                                              bool main) {
  Outcome outcome;
  auto read = [&](auto& input) {
    outcome.opened = true;
    if (main) {
      ++worker.opened;
      if (log_) log_->Write(worker.camera.name + ": " + probe.text + " from " + probe.url);
    }
    outcome.delivered = ReadStream(worker, input, main);
    outcome.timedOut = input.TimedOut();
  };
  // RtspReader is tried first. RtspInput is tried only when the reader reports the stream as
  // unsupported, with the probe reset so it describes the second attempt.
  if (RtspReader::Takes(url, options)) {
    RtspReader reader;
    if (reader.Open(url, options, worker.stop, probe)) {
      read(reader);
      return outcome;
    }
    if (!reader.Unsupported()) return outcome;
    probe = RtspProbe();
  }
  RtspInput input;
  if (input.Open(url, options, worker.stop, probe)) read(input);
  return outcome;
}

// Each failed or ended run is reported and the picture cleared. The address rotates only when
// nothing was delivered. After a delivering run the pause is 1 s, and each later failure doubles
// it, 2, 4, 8 and so on up to 30 s.
void RtspCameras::RunMain(Worker& worker) {
  const Camera& camera = worker.camera;
  RtspOptions options = limits_;
  options.login = camera.login;
  options.udp = camera.udp;
  auto retry = kFirstRetry;
  size_t next = 0;
  while (!worker.stop) {
    RtspProbe probe;
    const Outcome outcome = OpenAndRead(worker, camera.mains[next], options, probe, true);
    const bool delivered = outcome.delivered;
    std::string reason;
    if (outcome.opened) {
      if (worker.stop) break;
      reason = outcome.timedOut ? "the stream stopped" : "the stream ended";
    } else {
      if (worker.stop) break;
      reason = probe.text.empty() ? probe.error : probe.text + ": " + probe.error;
    }
    state_.ReportCameraHealth(camera.index, false, reason);
    worker.ClearPicture();
    if (!delivered) next = (next + 1) % camera.mains.size();
    if (delivered) retry = kFirstRetry;
    if (Sleep(worker, retry)) break;
    retry = std::min(retry * 2, kLongestRetry);
  }
}

// There is no address rotation here. Clearing subLive when the stream ends lets the main stream
// take over the pictures again.
void RtspCameras::RunSub(Worker& worker) {
  const Camera& camera = worker.camera;
  RtspOptions options = limits_;
  options.login = camera.login;
  options.udp = camera.udp;
  auto retry = kFirstRetry;
  std::string lastReason;
  while (!worker.stop) {
    RtspProbe probe;
    const Outcome outcome = OpenAndRead(worker, camera.sub, options, probe, false);
    const bool delivered = outcome.delivered;
    std::string reason;
    if (outcome.opened) {
      worker.subLive = false;
      reason = outcome.timedOut ? "stopped" : "ended";
    } else {
      reason = "fails: " + probe.error;
    }
    if (worker.stop) break;
    worker.ClearPicture();
    // The main stream serves the pictures meanwhile; the sub-stream's trouble is only logged.
    if (log_ && (delivered || reason != lastReason)) {
      log_->Write(camera.name + ": sub-stream " + reason + "; pictures from the main stream");
    }
    lastReason = reason;
    if (delivered) retry = kFirstRetry;
    if (Sleep(worker, retry)) break;
    retry = std::min(retry * 2, kLongestRetry);
  }
}

}  // namespace orvane
