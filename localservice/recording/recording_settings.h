#pragma once

#include <string>

namespace orvane {

class ServiceEventLog;

// What the service reads at its start about storing recordings and gallery pictures.
struct RecordingSettings {
  std::string videoFolder;  // ends in '/'
  int expireDays = 7;
  int limitMb = 0;     // 0 = no limit
  int reserveMb = -1;  // free space kept on the disc; see RecordingReserveBytes
  bool galleryEnabled = false;
  int galleryIntervalMinutes = 3;
  int galleryDays = 3;
  std::string galleryFolder;  // ends in '/'
};

// The folder used when [VideoStorage] Dir is empty: the data folder + "Recordings/".
std::string DefaultVideoFolder();

// Reads [VideoStorage] and [Galery]. An empty recordings folder becomes the default one, which is
// written back so that the panel finds the recordings where the service keeps them; values out of
// range read as their defaults.
RecordingSettings ReadRecordingSettings(ServiceEventLog* log);

}  // namespace orvane
