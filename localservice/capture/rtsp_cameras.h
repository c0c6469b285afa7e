#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/ip_camera_record.h"
#include "media/rgb_frame.h"
#include "servicelink/rtsp_probe.h"

namespace orvane {

class LocalServiceState;
class PacketSink;
class ServiceEventLog;

bool RtspTransportIsUdp(const std::string& cameraName);
// The sub-stream address of a camera from its setting: a full rtsp:// address as it is, a path
// joined to the scheme, host and port of the main address; empty when there is none.
std::string RtspSubStreamAddress(std::string_view mainAddress, std::string_view setting);
// The addresses to try in turn for the main stream of a network camera record that streams over
// RTSP (none for another camera): the path that worked at the test on the base address, then the
// base; or the base, then each candidate path on it.
std::vector<std::string> RtspMainAddresses(const IpCameraRecord& record);

// The network cameras that stream over RTSP, each read on a thread of its own. The main stream's
// packets go to the recorder's packet sink as they arrive, never decoded for it. Pictures are
// decoded only while someone wants them (a live view, or motion detection switched on for the
// camera): from the sub-stream when the camera has one (read on a second thread), else from the
// main stream, starting at a key frame, scaled to the size last asked for. A stream that fails is
// opened again after a pause doubling from 1 s to 30 s; the main stream's failures go to the
// service state as NetworkCameras reports them (NO PICTURE, failure flags, the pop-up). No camera
// ever waits for another.
class RtspCameras {
 public:
  static constexpr std::chrono::milliseconds kFirstRetry{1000};
  static constexpr std::chrono::milliseconds kLongestRetry{30000};
  // Pictures are decoded until this long after the last request for one.
  static constexpr std::chrono::milliseconds kPicturesWanted{2000};
  // How often a reader looks at the camera's slot and motion detection switch.
  static constexpr std::chrono::milliseconds kLookAround{1000};

  struct Camera {
    int index = -1;  // in the camera list
    std::string name;
    std::vector<std::string> mains;  // rtsp:// addresses without login, tried in turn
    std::string sub;                 // empty: none
    CameraLogin login;
    bool udp = false;
  };
  // What a camera's readers have done so far, for the log and the tests.
  struct Counts {
    uint64_t packets = 0;  // of the main stream, handed to the recorder
    uint64_t decoded = 0;  // pictures decoded, either stream
    uint64_t opened = 0;   // times the main stream was opened
    bool subLive = false;  // the sub-stream delivers pictures now
  };

  RtspCameras(LocalServiceState& state, ServiceEventLog* log, PacketSink* sink,
              RtspOptions limits = RtspOptions());
  ~RtspCameras();
  RtspCameras(const RtspCameras&) = delete;
  RtspCameras& operator=(const RtspCameras&) = delete;

  // The cameras of the records that stream over RTSP, with their list indices.
  static std::vector<Camera> FromRecords(
      const std::vector<std::pair<int, IpCameraRecord>>& records);

  void Start(std::vector<Camera> cameras);
  void Stop();
  // While the others go on: starts one more camera (nothing without a main address), or stops the
  // camera at list index `index` (nothing when it is none of these).
  void Add(Camera camera);
  void Remove(int index);

  // Draws the newest picture of the camera at list index `index` at the frame's size and asks for
  // pictures to go on; false when the camera is none of these or has no picture yet.
  bool Draw(int index, RgbFrame& frame);
  bool Has(int index) const;
  Counts CountsOf(int index) const;

 private:
  struct Worker;
  struct Reader;
  // How one opening of a stream went.
  struct Outcome {
    bool opened = false;
    bool delivered = false;  // packets came
    bool timedOut = false;   // it ended in silence
  };
  void RunMain(Worker& worker);
  void RunSub(Worker& worker);
  // Opens a stream, with RtspReader where it takes the stream and else with RtspInput, and reads
  // it until it fails or the camera stops.
  Outcome OpenAndRead(Worker& worker, const std::string& url, const RtspOptions& options,
                      RtspProbe& probe, bool main);
  // Reads one opened stream (RtspReader or RtspInput) until it fails or the camera stops; true
  // when packets came.
  template <typename Input>
  bool ReadStream(Worker& worker, Input& input, bool main);
  bool PicturesWanted(Worker& worker, std::chrono::steady_clock::time_point now);
  int SlotOf(int index) const;
  bool Sleep(Worker& worker, std::chrono::milliseconds pause);
  static void StopAndJoin(std::vector<std::unique_ptr<Worker>>& workers);

  LocalServiceState& state_;
  ServiceEventLog* log_;
  PacketSink* sink_;
  RtspOptions limits_;
  mutable std::mutex workersMutex_;  // the list; each worker guards its own state
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace orvane
