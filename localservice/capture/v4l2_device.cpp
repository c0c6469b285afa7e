/*
 * Drives Linux video capture devices through V4L2 ioctls. OpenV4l2Device opens a node, checks that
 * it captures video and hands the descriptor to a V4l2Device, which owns it and closes it.
 * StartCapture sets the format and maps the driver's buffers. NextFrame waits for a filled buffer,
 * copies its bytes out and queues the buffer again. StopCapture, which the next StartCapture and
 * the destructor also run, unmaps the buffers. Controls, inputs and formats are listed by index
 * until the driver refuses one.
 */
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "capture/video_device.h"

namespace orvane {

namespace {

// The call is repeated while a signal interrupts it, so EINTR never reaches callers as a failure,
// and errno keeps the final failure.
int Ioctl(int fd, unsigned long request, void* argument) {
  int result = 0;
  do {
    result = ioctl(fd, request, argument);
  } while (result == -1 && errno == EINTR);
  return result;
}

// V4L2 names are fixed-size byte arrays that need not end in a zero byte, so strnlen stops at the
// end of the array.
std::string Text(const uint8_t* bytes, size_t size) {
  const auto* chars = reinterpret_cast<const char*>(bytes);
  return std::string(chars, strnlen(chars, size));
}

class V4l2Device : public VideoDevice {
 public:
  explicit V4l2Device(int fd) : fd_(fd) {}
  ~V4l2Device() override {
    StopCapture();
    close(fd_);
  }

  bool StartCapture(uint32_t fourcc, int& width, int& height, std::string& error) override {
    StopCapture();
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<uint32_t>(width);
    format.fmt.pix.height = static_cast<uint32_t>(height);
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (Ioctl(fd_, VIDIOC_S_FMT, &format) != 0) return Fail(error);
    // The driver replaces the requested size with one it supports, and the chosen size goes back
    // to the caller through width and height.
    width = static_cast<int>(format.fmt.pix.width);
    height = static_cast<int>(format.fmt.pix.height);
    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver may grant a different number of buffers than the four asked for; a grant of zero
    // counts as failure.
    if (Ioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return Fail(error);
    // At most eight granted buffers are mapped, and each is queued so the driver can fill it. If
    // this fails midway, the earlier mappings stay in maps_ until the next StopCapture releases
    // them.
    for (uint32_t i = 0; i < request.count && i < 8; ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) return Fail(error);
      void* start =
          mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
      if (start == MAP_FAILED) return Fail(error);
      maps_.push_back({start, buffer.length});
      if (Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return Fail(error);
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) return Fail(error);
    streaming_ = true;
    return true;
  }

  bool NextFrame(std::string& data, int timeoutMs, std::string& error) override {
    if (!streaming_) {
      error = "not capturing";
      return false;
    }
    pollfd p{fd_, POLLIN, 0};
    // Waits up to timeoutMs for a filled buffer. A result of 0 means a timeout; a negative result
    // or an error flag on the descriptor is reported as the device being gone.
    const int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      error = ready == 0 ? "no frame in time" : "the device is gone";
      return false;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) return Fail(error);
    if (buffer.index < maps_.size()) {
      // bytesused is clamped to the mapping's length, so the copy never reads past the mapping. An
      // index outside maps_ leaves data as it was.
      const size_t used = std::min<size_t>(buffer.bytesused, maps_[buffer.index].length);
      data.assign(static_cast<const char*>(maps_[buffer.index].start), used);
    }
    // The buffer goes back to the driver only after its bytes are copied; without this the driver
    // would run out of buffers to fill.
    if (Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return Fail(error);
    return true;
  }

  void StopCapture() override {
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      Ioctl(fd_, VIDIOC_STREAMOFF, &type);
      streaming_ = false;
    }
    for (const Map& map : maps_) munmap(map.start, map.length);
    maps_.clear();
  }

  bool Controls(std::vector<DeviceControl>& controls, std::string& error) override {
    controls.clear();
    v4l2_queryctrl query{};
    // With the NEXT_CTRL flag set, the driver returns the first control whose id is above the
    // given one. Starting from the flag alone gives the first control, and each round ORs the flag
    // into the returned id. The loop ends when the driver refuses or at 256 controls.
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
      control.disabled = (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) != 0;
      v4l2_control value{};
      value.id = query.id;
      // Current values are read only for integer, boolean and menu controls; any other control
      // keeps DeviceControl's default value.
      if (control.type != DeviceControl::kOther && Ioctl(fd_, VIDIOC_G_CTRL, &value) == 0) {
        control.value = value.value;
      }
      controls.push_back(std::move(control));
      query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    // The driver ends the list with EINVAL, so an empty list with EINVAL means a device without
    // controls. Only another errno counts as an error.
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
    // Indices are tried from 0 until the driver refuses one, up to 32.
    for (uint32_t index = 0; index < 32; ++index) {
      v4l2_input input{};
      input.index = index;
      if (Ioctl(fd_, VIDIOC_ENUMINPUT, &input) != 0) break;
      inputs.push_back({index, Text(input.name, sizeof input.name)});
    }
    int selected = 0;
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
  struct Map {
    void* start;
    size_t length;
  };

  static bool Fail(std::string& error) {
    error = std::strerror(errno);
    return false;
  }

  int fd_;
  bool streaming_ = false;
  std::vector<Map> maps_;
};

std::string CardName(const std::string& path) {
  // Opens the node a second time just to read the card name; the result is empty when the node
  // cannot be opened or queried.
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  v4l2_capability capability{};
  std::string card;
  if (Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
    card = Text(capability.card, sizeof capability.card);
  }
  close(fd);
  return card;
}

}  // namespace

std::unique_ptr<VideoDevice> OpenV4l2Device(const std::string& path, std::string& error) {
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
  // device_caps describes the opened node itself and is used when the driver fills it in;
  // capabilities covers the whole physical device.
  const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                         : capability.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) {
    error = path + " is no video capture device";
    close(fd);
    return nullptr;
  }
  // From here the V4l2Device owns fd and closes it on destruction; each failure path above closes
  // fd itself.
  return std::make_unique<V4l2Device>(fd);
}

std::vector<CaptureDeviceInfo> ListV4l2CaptureDevices() {
  std::vector<CaptureDeviceInfo> devices;
  std::error_code ec;
  // If /dev cannot be read, ec is set and the loop sees no entries, so the result is an empty
  // list.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = entry.path().filename().string();
    // Only names starting with video are tried, and at most 16 are accepted; later entries are
    // skipped while the iteration goes on.
    if (name.rfind("video", 0) != 0 || devices.size() >= 16) continue;
    std::string error;
    // Each candidate is opened in full to check that it captures video. The returned device is
    // destroyed at once, which closes it, and CardName then opens the node again.
    if (OpenV4l2Device(entry.path().string(), error)) {
      devices.push_back({entry.path().string(), CardName(entry.path().string())});
    }
  }
  // Paths are sorted as strings, so /dev/video10 comes before /dev/video2.
  std::sort(devices.begin(), devices.end(),
            [](const CaptureDeviceInfo& a, const CaptureDeviceInfo& b) { return a.path < b.path; });
  return devices;
}

}  // namespace orvane
