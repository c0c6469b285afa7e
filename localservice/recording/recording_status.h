#pragma once

namespace orvane {

// Why cameras are being recorded. Manual and scheduled recording write minutes of the continuous
// kind, motion recording minutes of the motion kind.
enum class RecordingCause { kManual = 0, kScheduled = 1, kMotion = 2 };
inline constexpr int kRecordingCauses = 3;

// Which causes are recording now, as the status reply reports them.
struct RecordingStatus {
  bool manual = false;
  bool scheduled = false;
  bool motion = false;

  bool Any() const { return manual || scheduled || motion; }
  bool operator==(const RecordingStatus&) const = default;
};

}  // namespace orvane
