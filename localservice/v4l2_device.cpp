/*
 * Wraps V4L2 video nodes behind the VideoDevice interface. OpenV4l2Device opens a node, checks
 * that it can capture video, and hands the descriptor to a V4l2Device, which closes it when
 * destroyed. That object's methods enumerate controls, inputs and formats, and set controls and
 * inputs, through ioctls that are retried on EINTR; failures are reported as strerror text.
 * ListV4l2CaptureDevices probes every /dev/video* node in the same way and returns the usable
 * paths sorted.
 */
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "video_device.h"

namespace orvane {

namespace {

// A call interrupted by a signal is repeated rather than reported as a failure.
int Ioctl(int fd, unsigned long request, void* argument) {
  int result = 0;
  do {
    result = ioctl(fd, request, argument);
  } while (result == -1 && errno == EINTR);
  return result;
}

// The kernel's fixed-size name fields may fill their whole size with no terminator; strnlen stops
// at the field's end.
std::string Text(const uint8_t* bytes, size_t size) {
  const auto* chars = reinterpret_cast<const char*>(bytes);
  return std::string(chars, strnlen(chars, size));
}

class V4l2Device : public VideoDevice {
 public:
  explicit V4l2Device(int fd) : fd_(fd) {}
  ~V4l2Device() override { close(fd_); }

  bool Controls(std::vector<DeviceControl>& controls, std::string& error) override {
    controls.clear();
    v4l2_queryctrl query{};
    // With this flag, the driver returns the first control whose id is greater than the given one.
    // OR-ing the flag onto each returned id walks the whole list until the driver returns an
    // error, with a cap of 256 controls.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (Ioctl(fd_, VIDIOC_QUERYCTRL, &query) == 0 && controls.size() < 256) {
      DeviceControl control;
      control.id = query.id;
      control.name = Text(query.name, sizeof query.name);
      control.type = query.type == V4L2_CTRL_TYPE_INTEGER   ? DeviceControl::kInteger
                     : query.type == V4L2_CTRL_TYPE_BOOLEAN ? DeviceControl::kBoolean
                     : query.type == V4L2_CTRL_TYPE_MENU    ? DeviceControl::kMenu
                                                            : DeviceControl::kOther;
      control.min = query.minimum;
      control.max = query.maximum;
      control.step = query.step;
      control.defaultValue = query.default_value;
      // Read-only controls are treated as disabled as well.
      control.disabled = (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) != 0;
      v4l2_control value{};
      value.id = query.id;
      // A value is read only for integer, boolean and menu controls; a failed read keeps the
      // DeviceControl default.
      if (control.type != DeviceControl::kOther && Ioctl(fd_, VIDIOC_G_CTRL, &value) == 0) {
        control.value = value.value;
      }
      controls.push_back(std::move(control));
      query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    // EINVAL marks the end of the list, so a device with no controls succeeds with an empty list.
    // Any other errno on the first query is a failure.
    if (controls.empty() && errno != EINVAL) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }

  bool SetControl(uint32_t id, int value, std::string& error) override {
    v4l2_control control{};
    control.id = id;
    control.value = value;
    if (Ioctl(fd_, VIDIOC_S_CTRL, &control) == 0) return true;
    error = std::strerror(errno);
    return false;
  }

  bool Inputs(std::vector<DeviceInput>& inputs, int& current, std::string& error) override {
    inputs.clear();
    // Inputs are enumerated until the driver refuses an index, at most 32.
    for (uint32_t index = 0; index < 32; ++index) {
      v4l2_input input{};
      input.index = index;
      if (Ioctl(fd_, VIDIOC_ENUMINPUT, &input) != 0) break;
      inputs.push_back({index, Text(input.name, sizeof input.name)});
    }
    int selected = 0;
    // If the current input cannot be read, input 0 is reported.
    current = Ioctl(fd_, VIDIOC_G_INPUT, &selected) == 0 ? selected : 0;
    if (inputs.empty()) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }

  bool SelectInput(int index, std::string& error) override {
    if (Ioctl(fd_, VIDIOC_S_INPUT, &index) == 0) return true;
    error = std::strerror(errno);
    return false;
  }

  bool Formats(std::vector<DeviceFormat>& formats, std::string& error) override {
    formats.clear();
    for (uint32_t index = 0; index < 64; ++index) {
      v4l2_fmtdesc format{};
      format.index = index;
      format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      if (Ioctl(fd_, VIDIOC_ENUM_FMT, &format) != 0) break;
      formats.push_back({format.pixelformat, Text(format.description, sizeof format.description)});
    }
    if (formats.empty()) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<VideoDevice> OpenV4l2Device(const std::string& path, std::string& error) {
  // O_CLOEXEC keeps the descriptor out of child processes, and O_NONBLOCK keeps calls on it from
  // waiting.
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  v4l2_capability capability{};
  if (Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) {
    error = path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  // device_caps is valid only when V4L2_CAP_DEVICE_CAPS is set, and then describes this node
  // rather than the whole device.
  const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                         : capability.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) {
    error = path + " is no video capture device";
    close(fd);
    return nullptr;
  }
  return std::make_unique<V4l2Device>(fd);
}

std::vector<std::string> ListV4l2CaptureDevices() {
  std::vector<std::string> paths;
  std::error_code ec;
  // The error code means a /dev that cannot be opened gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = entry.path().filename().string();
    // Prefix test: "video0" passes, "vbi0" does not.
    if (name.rfind("video", 0) != 0) continue;
    std::string error;
    // The opened device is destroyed at once, closing it again. Only nodes that pass the capture
    // check are kept, and the error text is discarded.
    if (OpenV4l2Device(entry.path().string(), error)) paths.push_back(entry.path().string());
  }
  // The sort is by text, so "/dev/video10" comes before "/dev/video2".
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace orvane
