/*
 * Stateless planning for an export. The functions pick the record keys, the cameras and the
 * preselected codec for the dialog, the default file name and a path check, and assemble the
 * ExportRequest. ExportItems feeds DefaultExportFileName (its first key) and MakeExportRequest.
 * StoredCodecIndex reads back the integer FourCC that the export dialog saves.
 */
#include "recordings/export_plan.h"

#include "base/l10n.h"

namespace orvane {

ExportSelection ExportItems(const std::vector<RecordingItem>& items, int selected) {
  ExportSelection selection;
  // An index out of range, including -1, gives no keys and wholeHour false.
  if (selected < 0 || selected >= static_cast<int>(items.size())) return selection;
  const RecordingItem& chosen = items[selected];
  if (!chosen.hourItem) {
    selection.keys.push_back(chosen.key);
    return selection;
  }
  selection.wholeHour = true;
  for (const RecordingItem& item : items) {
    if (!item.hourItem && item.hour == chosen.hour) selection.keys.push_back(item.key);
  }
  return selection;
}

CameraChoices ExportCameraChoices(const std::array<bool, 5>& viewEnabled, int currentView) {
  CameraChoices choices;
  for (int camera = 0; camera < 5; ++camera) {
    if (!viewEnabled[camera]) continue;
    // selected is a position in the list, not a camera number. For example, buttons {on, off, on,
    // on, off} with current view 2 give cameras {0, 2, 3} and selected 1. A current view that is
    // not enabled leaves selected at 0.
    if (camera == currentView) choices.selected = static_cast<int>(choices.cameras.size());
    choices.cameras.push_back(camera);
  }
  if (choices.cameras.empty()) choices = {{0}, 0};
  return choices;
}

int StoredCodecIndex(const std::vector<VideoCodec>& codecs, int stored) {
  for (size_t i = 0; i < codecs.size(); ++i) {
    // The setting holds the FourCC as an int, so the cast lets a value stored with the top bit set
    // still match.
    if (codecs[i].fourCC == static_cast<uint32_t>(stored)) return static_cast<int>(i);
  }
  // Each name is tried over the whole list before the next, so the preference order decides, not
  // the list order. The result is 0 when nothing matches, and also for an empty list.
  for (const char* look : {"DIVX", "divx", "DX50", "XVID", "FFV1"}) {
    for (size_t i = 0; i < codecs.size(); ++i) {
      if (codecs[i].fourCC == FourCC(look)) return static_cast<int>(i);
    }
  }
  return 0;
}

std::string DefaultExportFileName(const std::string& firstKey, bool wholeHour, int camera) {
  const std::string date = firstKey.substr(0, 8);
  // The start of the time part is capped at the key's length, so a short key yields a shorter name
  // instead of throwing. A whole hour keeps the 2 hour digits; a single run also keeps the 2
  // minute digits.
  const std::string time = firstKey.substr(std::min<size_t>(8, firstKey.size()), wholeHour ? 2 : 4);
  return "orvane." + date + "." + time + "." +
         (camera == 0 ? std::string("multiview") : std::to_string(camera)) + ".avi";
}

bool ExportPathUsable(std::string_view path) {
  return !path.empty() && path.find('|') == std::string_view::npos;
}

ExportRequest MakeExportRequest(const ExportSelection& selection, int camera, uint32_t codecFourCC,
                                bool asRecorded, uint64_t window, const std::string& fileName) {
  ExportRequest request;
  request.camera = camera;
  // A copy as recorded always names H264, whatever compressor the dialog had selected.
  request.codecFourCC = asRecorded ? FourCC("H264") : codecFourCC;
  request.asRecorded = asRecorded;
  request.window = window;
  request.fileName = fileName;
  request.recordKeys = selection.keys;
  request.wholeHour = selection.wholeHour;
  // The labels are looked up in the user's language when the request is built.
  request.textRecording = Text("videoExport_textRecording");
  request.textStartedAt = Text("videoExport_textStartedAt");
  request.textDuration = Text("videoExport_textDuration");
  return request;
}

}  // namespace orvane
