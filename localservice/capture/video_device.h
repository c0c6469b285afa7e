#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// What a capture device reports, in the terms of Video4Linux2.
struct DeviceControl {
  enum Type { kInteger = 1, kBoolean = 2, kMenu = 3, kOther = 0 };
  uint32_t id = 0;
  std::string name;
  Type type = kInteger;
  int min = 0;
  int max = 0;
  int step = 1;
  int defaultValue = 0;
  int value = 0;
  bool disabled = false;  // disabled or read-only: not offered
};

struct DeviceInput {
  uint32_t index = 0;
  std::string name;
};

struct DeviceFormat {
  uint32_t fourcc = 0;
  std::string description;
};

// The one seam between the service and a Video4Linux2 device: everything the service asks of or
// tells a device goes through it, so the mapping above it is tested with recorded answers.
class VideoDevice {
 public:
  virtual ~VideoDevice() = default;
  virtual bool Controls(std::vector<DeviceControl>& controls, std::string& error) = 0;
  virtual bool SetControl(uint32_t id, int value, std::string& error) = 0;
  virtual bool Inputs(std::vector<DeviceInput>& inputs, int& current, std::string& error) = 0;
  virtual bool SelectInput(int index, std::string& error) = 0;
  virtual bool Formats(std::vector<DeviceFormat>& formats, std::string& error) = 0;
  // Streaming: starts capturing in the format (the device may change the size, which it reports),
  // hands out the next frame as the device wrote it (waiting at most timeoutMs), and stops.
  virtual bool StartCapture(uint32_t fourcc, int& width, int& height, std::string& error) = 0;
  virtual bool NextFrame(std::string& data, int timeoutMs, std::string& error) = 0;
  virtual void StopCapture() = 0;
};

// A capture device as the service lists it: its node and the name the driver gives it.
struct CaptureDeviceInfo {
  std::string path;
  std::string card;
};

// A device node opened with the V4L2 ioctls; nothing (with the reason) when it cannot be opened or
// is no video capture device.
std::unique_ptr<VideoDevice> OpenV4l2Device(const std::string& path, std::string& error);
// The /dev/video* nodes that are video capture devices, in name order.
std::vector<CaptureDeviceInfo> ListV4l2CaptureDevices();

}  // namespace orvane
