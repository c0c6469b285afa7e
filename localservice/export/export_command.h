#pragma once

#include <string>
#include <string_view>

#include "servicelink/command_catalogue.h"

namespace orvane {

// Reads an export command ("PY camera=...|codecFCC=...|window=...|filename=...|records=...|
// hour=...|textRecording=...|textStartedAt=...|textDuration=...", and "asRecorded=1" with the
// codec "H264" for a copy of one camera's packets as they were recorded). False, with the reason,
// when the camera, codec, file name or recording keys are missing or malformed; unknown fields are
// ignored. Label texts are cut to 30 characters with control characters made blanks.
bool ParseExportCommand(std::string_view command, ExportRequest& request, std::string& error);

}  // namespace orvane
