#pragma once

#include <functional>
#include <string>

#include "base/ip_camera_record.h"

namespace orvane {

// The network camera records of [IpCameras]: the count `n` and records numbered 1..n without gaps.
// A record added or written is handed to the running service by name (`reloadCamera`), which reads
// it again while the other cameras go on; deleting renumbers the records after it, which the
// service takes only at its start (`restartService`). Without `reloadCamera` every change restarts.
class IpCameraStore {
 public:
  explicit IpCameraStore(std::function<void()> restartService,
                         std::function<void(const std::string& name)> reloadCamera = {})
      : restartService_(std::move(restartService)), reloadCamera_(std::move(reloadCamera)) {}

  int Count() const;
  bool Read(const std::string& name, IpCameraRecord& record) const;
  // Counts the record in and writes it under its name.
  void Add(const IpCameraRecord& record);
  void Write(const IpCameraRecord& record);
  // The sub-stream of the camera (in its "Camera|" section, so the record keeps its nine fields);
  // writing an empty one removes the key.
  std::string ReadSubStream(const std::string& name) const;
  void WriteSubStream(const std::string& name, const std::string& subStream);
  // Deletes the record and renumbers those after it, moving their "Camera|" and "Motions|"
  // sections and the [Quad] tiles with them.
  void Delete(const std::string& name);

 private:
  void Store(const IpCameraRecord& record);
  std::function<void()> restartService_;
  std::function<void(const std::string& name)> reloadCamera_;
};

}  // namespace orvane
