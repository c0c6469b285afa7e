#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ip_camera_record.h"
#include "media/rgb_frame.h"
#include "servicelink/camera_probe.h"

namespace orvane {

class LocalServiceState;
class ServiceEventLog;

// The network cameras of the camera list read from their cameras over HTTP, each on a thread of its
// own: a snapshot address fetched every refresh interval, or an MJPEG stream read as it comes. The
// newest picture of each is kept at preview size. A camera that stops answering is reported failed
// to the service state and tried again after a growing pause; it never holds up another camera.
class NetworkCameras {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr std::chrono::milliseconds kFirstRetry{1000};
  static constexpr std::chrono::milliseconds kLongestRetry{30000};

  struct Camera {
    int index;  // in the camera list
    IpCameraRecord record;
  };

  NetworkCameras(LocalServiceState& state, ServiceEventLog* log,
                 CameraFetchLimits limits = CameraFetchLimits());
  ~NetworkCameras();
  NetworkCameras(const NetworkCameras&) = delete;
  NetworkCameras& operator=(const NetworkCameras&) = delete;

  void Start(std::vector<Camera> cameras);
  void Stop();
  // While the others go on: starts one more camera, or stops the camera at list index `index`
  // (nothing when it is none of these).
  void Add(Camera camera);
  void Remove(int index);

  // Draws the newest picture of the camera at list index `index` into the frame (at the frame's
  // size); false when the camera has none.
  bool Draw(int index, RgbFrame& frame) const;

 private:
  struct Worker;
  void Run(Worker& worker);
  // Waits for `pause` or until stopped; true when stopped.
  bool Sleep(Worker& worker, std::chrono::milliseconds pause);
  static void StopAndJoin(std::vector<std::unique_ptr<Worker>>& workers);

  LocalServiceState& state_;
  ServiceEventLog* log_;
  CameraFetchLimits limits_;
  mutable std::mutex workersMutex_;  // the list; each worker guards its own picture
  std::vector<std::unique_ptr<Worker>> workers_;
};

// The network camera records of [IpCameras] that decode into a record, in record order; the others
// are logged and left out.
std::vector<IpCameraRecord> ReadNetworkCameraRecords(ServiceEventLog* log);

}  // namespace orvane
