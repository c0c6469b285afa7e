#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class FrameSource;
class ServiceEventLog;

struct GallerySettings {
  bool enabled = false;
  int intervalMinutes = 3;
  int storageDays = 3;
  std::string folder;  // ends in '/'
};

// The picture gallery: while enabled, a JPEG of every camera in use every interval, saved as
// "YYYYMMDDhhmmss_<slot>_<camera>.jpg"; pictures of that form older than the storage days are
// deleted. Other files of the folder are left alone. Used by one thread.
class Gallery {
 public:
  Gallery(GallerySettings settings, FrameSource& source, ServiceEventLog* log);

  // Saves the pictures when they are due (the first ones at the first call).
  void Tick(std::chrono::system_clock::time_point now);
  // Deletes the pictures older than the storage days.
  void Prune(std::chrono::system_clock::time_point now);

  const GallerySettings& settings() const { return settings_; }

 private:
  GallerySettings settings_;
  FrameSource& source_;
  ServiceEventLog* log_;
  std::optional<std::chrono::system_clock::time_point> next_;
  bool failed_ = false;
};

// The file name of a gallery picture, and the time a name of that form was taken at.
std::string GalleryFileName(std::chrono::system_clock::time_point when, int slot,
                            std::string_view camera);
std::optional<std::chrono::system_clock::time_point> GalleryPictureTime(std::string_view name);

}  // namespace orvane
