#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "servicelink/camera_probe.h"
#include "servicelink/camera_test_reply.h"
#include "servicelink/rtsp_probe.h"

namespace orvane {

class ServiceEventLog;

// The connection test of a network camera that the panel starts with "PX": one test at a time for
// the whole service, run on a worker thread over the record's address list (over HTTP, or with the
// RTSP probe for an rtsp:// address). Answers each "PX" command with the payload of its reply (what
// follows "PX ").
class CameraTestRunner {
 public:
  explicit CameraTestRunner(ServiceEventLog* log, CameraFetchLimits limits = CameraFetchLimits(),
                            RtspOptions rtspOptions = RtspOptions())
      : log_(log), limits_(limits), rtspOptions_(rtspOptions) {}
  ~CameraTestRunner();
  CameraTestRunner(const CameraTestRunner&) = delete;
  CameraTestRunner& operator=(const CameraTestRunner&) = delete;

  std::string Handle(const camera_test::Command& command);

 private:
  std::string Start(const std::string& recordText);
  void JoinWorker();

  ServiceEventLog* log_;
  CameraFetchLimits limits_;
  RtspOptions rtspOptions_;  // the limits; login and transport come from the record
  std::mutex mutex_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  bool running_ = false;
  int permille_ = -1;  // -1 until the first address is tried
  std::optional<std::string> final_;
};

}  // namespace orvane
