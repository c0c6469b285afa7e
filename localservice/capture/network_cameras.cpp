/*
 * Keeps one thread per network camera that fetches JPEG pictures over HTTP, decodes them at kWidth
 * x kHeight and keeps the newest for Draw. Workers live in workers_ under workersMutex_. Each
 * worker has its own pictureMutex for the picture and a wakeMutex with a condition variable, so
 * stopping cuts its pauses short. Remove and Stop take workers out of the list under the lock and
 * then signal and join them without it, so Draw never waits on a join. Run reports health to
 * LocalServiceState after each decoded picture and each failure.
 */
#include "capture/network_cameras.h"

#include <algorithm>

#include "base/settings.h"
#include "capture/camera_workers.h"
#include "local_service_state.h"
#include "media/jpeg_decoder.h"
#include "service_event_log.h"
#include "service_settings.h"

namespace orvane {

struct NetworkCameras::Worker {
  Camera camera;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex wakeMutex;
  std::condition_variable wake;
  mutable std::mutex pictureMutex;
  RgbFrame picture;  // kWidth x kHeight, empty until the first picture
};

NetworkCameras::NetworkCameras(LocalServiceState& state, ServiceEventLog* log,
                               CameraFetchLimits limits)
    : state_(state), log_(log), limits_(limits) {}

NetworkCameras::~NetworkCameras() {
  Stop();
}

void NetworkCameras::Start(std::vector<Camera> cameras) {
  for (Camera& camera : cameras) Add(std::move(camera));
}

void NetworkCameras::Add(Camera camera) {
  auto worker = std::make_unique<Worker>();
  worker->camera = std::move(camera);
  // The thread starts before the worker enters the list. The raw pointer stays valid because only
  // the unique_ptr moves, never the Worker.
  worker->thread = std::thread([this, w = worker.get()] { Run(*w); });
  std::lock_guard lock(workersMutex_);
  workers_.push_back(std::move(worker));
}

void NetworkCameras::Remove(int index) {
  auto removed = TakeCameraWorkers(workersMutex_, workers_, index);
  StopAndJoin(removed);
}

void NetworkCameras::Stop() {
  auto all = TakeCameraWorkers(workersMutex_, workers_, kAllCameraWorkers);
  StopAndJoin(all);
}

// All workers are flagged before any join, so they wind down together rather than one after
// another. stop is set under wakeMutex so a worker about to wait cannot miss the notify.
void NetworkCameras::StopAndJoin(std::vector<std::unique_ptr<Worker>>& workers) {
  for (auto& worker : workers) {
    {
      std::lock_guard lock(worker->wakeMutex);
      worker->stop = true;
    }
    worker->wake.notify_all();
  }
  for (auto& worker : workers) {
    if (worker->thread.joinable()) worker->thread.join();
  }
  workers.clear();
}

bool NetworkCameras::Draw(int index, RgbFrame& frame) const {
  std::lock_guard workersLock(workersMutex_);
  for (const auto& worker : workers_) {
    if (worker->camera.index != index) continue;
    std::lock_guard lock(worker->pictureMutex);
    // An empty picture means none has arrived yet or the last one was cleared after a failure.
    if (worker->picture.pixels.empty()) return false;
    DrawScaled(worker->picture, frame, 0, 0, frame.width, frame.height);
    return true;
  }
  return false;
}

bool NetworkCameras::Sleep(Worker& worker, std::chrono::milliseconds pause) {
  std::unique_lock lock(worker.wakeMutex);
  return worker.wake.wait_for(lock, pause, [&worker] { return worker.stop.load(); });
}

void NetworkCameras::Run(Worker& worker) {
  const IpCameraRecord& record = worker.camera.record;
  const IpCameraAddresses addresses = ParseAddressList(record.addressList);
  // The address that worked at the test, else the candidates in order, else the base address.
  std::vector<std::string> urls =
      CameraTestUrls(addresses.base.empty() ? record.address : addresses.base, addresses.paths);
  // With more than one candidate URL the first is dropped and fetching starts at the next.
  if (urls.size() > 1) urls.erase(urls.begin());
  const CameraLogin login{record.authorization, record.login, record.password};
  const auto refresh = std::chrono::milliseconds(record.refreshMs);
  JpegDecoder decoder;
  RgbFrame decoded;
  size_t next = 0;
  auto retry = kFirstRetry;
  while (!worker.stop) {
    const std::string& url = urls[next];
    int pictures = 0;
    // The swap hands the new frame to Draw and takes the old buffer back to decode into. Returning
    // false ends the stream once stop is set.
    auto onPicture = [&](std::string_view jpeg) {
      if (decoder.Decode(jpeg, kWidth, kHeight, decoded)) {
        ++pictures;
        {
          std::lock_guard lock(worker.pictureMutex);
          std::swap(worker.picture, decoded);
        }
        state_.ReportCameraHealth(worker.camera.index, true);
      }
      return !worker.stop;
    };
    const auto started = std::chrono::steady_clock::now();
    const CameraFetch fetch = StreamCameraPictures(url, login, limits_, worker.stop, onPicture);
    if (worker.stop) break;
    // Only a completed snapshot fetch with a picture takes this path. For example, refreshMs 1000
    // and a 300 ms fetch sleep 700 ms, and a fetch longer than the interval sleeps 0.
    if (fetch.code == 0 && !fetch.stream && pictures > 0) {
      retry = kFirstRetry;
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - started);
      if (Sleep(worker, std::max(std::chrono::milliseconds(0), refresh - spent))) break;
      continue;
    }
    // A stream that ended, or a fetch that failed: the camera has stopped delivering.
    const std::string reason =
        fetch.error.empty() ? std::string("the picture stream ended") : fetch.error;
    state_.ReportCameraHealth(worker.camera.index, false, reason);
    {
      std::lock_guard lock(worker.pictureMutex);
      worker.picture.pixels.clear();
    }
    // The next URL is tried only when this one gave no picture at all.
    if (pictures == 0) next = (next + 1) % urls.size();
    if (Sleep(worker, retry)) break;
    // Pauses grow 1 s, 2 s, 4 s and so on up to 30 s while nothing arrives, and drop back to 1 s
    // after a run that delivered pictures.
    retry = pictures > 0 ? kFirstRetry : std::min(retry * 2, kLongestRetry);
  }
}

std::vector<IpCameraRecord> ReadNetworkCameraRecords(ServiceEventLog* log) {
  std::vector<IpCameraRecord> records;
  // The record's name is replaced by the name it was listed under. Records with neither an address
  // list nor an address are left out.
  for (const std::string& name : ReadNetworkCameraNames()) {
    IpCameraRecord record;
    if (ReadIpCameraRecord(name, record) && !record.name.empty() &&
        !(record.addressList.empty() && record.address.empty())) {
      record.name = name;
      records.push_back(std::move(record));
    } else if (log) {
      log->Write(name + " left out: its record in the settings cannot be read");
    }
  }
  return records;
}

}  // namespace orvane
