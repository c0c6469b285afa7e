#pragma once

#include <string>
#include <string_view>

#include "recordings/recording_items.h"

namespace orvane {

// Whether the file is a recording: the service names each after its start, YYYYMMDDhhmm first.
bool IsRecordingFileName(std::string_view fileName);

// Whether a recording file belongs to the item: its name without extension begins with the item's
// date and hour and continues with a minute in the item's range.
bool IsFileOfItem(std::string_view fileName, const RecordingItem& item);

// Deletes the recording files (not folders) of the item in the recordings folder, or every
// recording file of the folder when item is null; other files of the folder are the user's and
// stay. False when a file could not be deleted or the folder could not be read; the files that
// could be deleted stay deleted. An empty folder setting deletes nothing and is a failure: the
// path would name the program's working folder.
bool DeleteRecordingFiles(const std::string& folder, const RecordingItem* item);

}  // namespace orvane
