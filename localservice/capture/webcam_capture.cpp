/*
 * Runs one webcam on a background thread. Loop calls Stream, which opens the device, picks a
 * format, starts capture and turns frames into 320 x 240 pictures until a stop or a failure; Loop
 * then waits the retry interval and opens the device again. The destructor and Wait share mutex_,
 * wake_ and stopping_, so a stop ends the retry wait at once and Stream sees it before each frame.
 */
#include "capture/webcam_capture.h"

#include <linux/videodev2.h>

#include "capture/video_device.h"
#include "capture/webcam_controls.h"
#include "media/jpeg_decoder.h"

namespace orvane {

// thread_ is the last member, so every other member is set before Loop starts on it.
WebcamCapture::WebcamCapture(std::string path, PictureSink pictures, HealthSink health)
    : path_(std::move(path)),
      pictures_(std::move(pictures)),
      health_(std::move(health)),
      thread_(&WebcamCapture::Loop, this) {}

WebcamCapture::~WebcamCapture() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool WebcamCapture::Wait(std::chrono::milliseconds span) {
  std::unique_lock lock(mutex_);
  // True when the span ran out without a stop, which keeps Loop retrying; false as soon as
  // stopping_ is set.
  return !wake_.wait_for(lock, span, [this] { return stopping_; });
}

void WebcamCapture::Loop() {
  do {
    std::string reason;
    if (!Stream(reason)) health_(false, "no signal (" + reason + ")");
  } while (Wait(kRetryInterval));
}

bool WebcamCapture::Stream(std::string& reason) {
  auto device = OpenV4l2Device(path_, reason);
  if (!device) return false;
  std::vector<DeviceFormat> formats;
  if (!device->Formats(formats, reason)) return false;
  const auto format = ChooseCaptureFormat(formats);
  if (!format) {
    reason = "the camera offers neither Motion-JPEG nor YUYV";
    return false;
  }
  int width = 640;
  int height = 480;
  if (!device->StartCapture(*format, width, height, reason)) return false;
  JpegDecoder decoder;
  RgbFrame full;
  std::string data;
  std::vector<uint8_t> rgb;
  auto last = std::chrono::steady_clock::time_point{};
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return true;
    }
    // A stop is noticed only between frames, so it can take up to this two-second timeout.
    if (!device->NextFrame(data, 2000, reason)) return false;
    const auto now = std::chrono::steady_clock::now();
    // Frames inside the interval are still read but dropped, so about ten pictures a second go
    // out; the zero start time lets the first frame through.
    if (now - last < kPictureInterval) continue;
    last = now;
    auto picture = std::make_shared<RgbFrame>();
    picture->Resize(kWidth, kHeight);
    bool decoded = false;
    if (*format == V4L2_PIX_FMT_MJPEG) {
      decoded = decoder.Decode(data, kWidth, kHeight, *picture);
    } else if (YuyvToRgb(reinterpret_cast<const uint8_t*>(data.data()), data.size(), width, height,
                         rgb)) {
      full.width = width;
      full.height = height;
      full.pixels = rgb;
      DrawScaled(full, *picture, 0, 0, kWidth, kHeight);
      decoded = true;
    }
    if (!decoded) continue;  // a damaged frame: the next one will do
    health_(true, {});
    pictures_(std::move(picture));
  }
}

}  // namespace orvane
