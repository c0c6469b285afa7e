#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/rgb_frame.h"

namespace orvane {

// Captures one real webcam on a thread of its own: opens the device, streams Motion-JPEG (or YUYV
// when the device has no Motion-JPEG), and hands a 320 x 240 picture to the sink about ten times a
// second. When the device fails or is unplugged it reports "no signal" and tries to open it again
// every second, so it comes back when plugged in.
class WebcamCapture {
 public:
  using PictureSink = std::function<void(std::shared_ptr<const RgbFrame> picture)>;
  using HealthSink = std::function<void(bool working, const std::string& reason)>;
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr std::chrono::milliseconds kPictureInterval{100};
  static constexpr std::chrono::milliseconds kRetryInterval{1000};

  WebcamCapture(std::string path, PictureSink pictures, HealthSink health);
  ~WebcamCapture();

 private:
  void Loop();
  // Streams until the device fails or the capture stops; false with the reason on a failure.
  bool Stream(std::string& reason);
  bool Wait(std::chrono::milliseconds span);

  std::string path_;
  PictureSink pictures_;
  HealthSink health_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvane
