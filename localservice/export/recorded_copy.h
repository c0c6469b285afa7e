#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recording/recording_store.h"

namespace orvane {

// An export "as recorded": one camera's H.264 packets copied from its minute files into an AVI
// file without decoding or encoding them, which is many times faster than painting and encoding
// every picture (and carries no text labels).
struct RecordedCopyPlan {
  int width = 0;
  int height = 0;
  uint32_t pictures = 0;
  int framesPerSecond = 1;
  uint64_t bytes = 0;  // the packets' bytes
};

// Whether the camera of the slot is an H.264 track of one size in every file that has it (and at
// least one does); the plan when it is, the reason when not.
bool PlanRecordedCopy(const std::vector<StoredRecording>& files, int slot, RecordedCopyPlan& plan,
                      std::string& error);

// Copies the packets, in the files' order, into the new file open at `fd` (owned from then on) as
// an AVI file whose video is H.264 at the plan's rate. step is told before each packet how many
// were copied and may stop the copy by returning false. False with the reason when it failed or
// was stopped; the file may then be left partly written.
bool CopyRecordedToAvi(const std::vector<StoredRecording>& files, int slot,
                       const RecordedCopyPlan& plan, int fd,
                       const std::function<bool(uint32_t)>& step, std::string& error);

}  // namespace orvane
