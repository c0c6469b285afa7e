#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "recordings/recording_items.h"
#include "recordings/video_codecs.h"
#include "servicelink/command_catalogue.h"

namespace orvane {

// What the export button exports: the selected run item, or, for a selected hour item, every run
// item of that hour in list order (a whole hour). No keys when nothing is selected.
struct ExportSelection {
  std::vector<std::string> keys;
  bool wholeHour = false;
};
ExportSelection ExportItems(const std::vector<RecordingItem>& items, int selected);

// The cameras the settings dialog offers: 0 (all four) when the four-camera view button is
// enabled, then 1-4 for each enabled one-camera view button; and the entry shown first: that of
// the current view, else the first. With no view button enabled, all four cameras alone.
struct CameraChoices {
  std::vector<int> cameras;
  int selected = 0;
};
// viewEnabled: the four-camera button, then the buttons of cameras 1-4.
CameraChoices ExportCameraChoices(const std::array<bool, 5>& viewEnabled, int currentView);

// The entry whose FourCC is the stored [VideoExport] codecFCC; else the best-looking of the list:
// an MPEG-4 compressor (at the service's fixed quality it shows no banding, where the 15-bit Video
// 1 compressors listed first band visibly in skies and walls), then the lossless FFV1, else the
// first entry.
int StoredCodecIndex(const std::vector<VideoCodec>& codecs, int stored);

// "orvane." + date part + "." + ("multiview" for camera 0, else the camera number) + ".avi"; the
// date part is YYYYMMDD.hh of the first key for a whole hour, else YYYYMMDD.hhmm.
std::string DefaultExportFileName(const std::string& firstKey, bool wholeHour, int camera);

// The target file travels in the export command between "|" separators, which it cannot contain.
bool ExportPathUsable(std::string_view path);

// The export command's request: the selection, the dialog's camera and compressor (a copy as
// recorded names the codec H264), the main window's id and the target file, with the labels for
// the video in the user's language.
ExportRequest MakeExportRequest(const ExportSelection& selection, int camera, uint32_t codecFourCC,
                                bool asRecorded, uint64_t window, const std::string& fileName);

}  // namespace orvane
