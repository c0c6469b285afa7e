#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// Takes out of a list of camera workers, under the list's lock, those of the camera with the
// index, or all of them for kAllCameraWorkers; the caller stops and joins them without the lock.
inline constexpr int kAllCameraWorkers = -1;

template <typename Worker>
std::vector<std::unique_ptr<Worker>> TakeCameraWorkers(
    std::mutex& mutex, std::vector<std::unique_ptr<Worker>>& workers, int index) {
  std::vector<std::unique_ptr<Worker>> taken;
  std::lock_guard lock(mutex);
  for (auto it = workers.begin(); it != workers.end();) {
    if (index == kAllCameraWorkers || (*it)->camera.index == index) {
      taken.push_back(std::move(*it));
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

}  // namespace orvane
