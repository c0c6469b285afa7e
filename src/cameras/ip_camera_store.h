#pragma once

#include <functional>
#include <string>

#include "base/ip_camera_record.h"

namespace orvane {

// The network camera records of [IpCameras]: the count `n` and records numbered 1..n without gaps.
// Every change makes the service restart (it reads the records only at its start), through the
// callback given.
class IpCameraStore {
 public:
  explicit IpCameraStore(std::function<void()> restartService)
      : restartService_(std::move(restartService)) {}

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
};

}  // namespace orvane
