// A recording file of the video storage folder, as the service opens it for playback and export:
// the frame times from its index or by reading it through, then each frame's pictures, decoded as
// the playback draws them. The folder is the user's: files may be cut short, damaged or replaced.

#include <chrono>

#include "fuzz/fuzz_input.h"
#include "media/jpeg_decoder.h"
#include "media/rgb_frame.h"
#include "recording/minute_file_reader.h"
#include "recording/recording_names.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static const test::TempDir folder;
  static JpegDecoder decoder;
  const std::string path = (folder / "20240506091500_1.mkv").string();
  fuzz::WriteFile(path, fuzz::AsText(data, size));

  MinuteFileReader reader;
  std::string error;
  if (!reader.Open(path, std::chrono::system_clock::time_point{}, error)) return 0;
  for (int slot = 1; slot <= MinuteFileReader::kSlots; ++slot) reader.CameraName(slot);
  RgbFrame frame;
  for (size_t i = 0; i < reader.frameCount() && i < 8; ++i) {
    // The frame's moment, as playback shows it.
    ToLocalStamp(reader.start() + std::chrono::milliseconds(reader.FrameMilliseconds(i)));
    std::array<std::string, MinuteFileReader::kSlots> jpegs;
    if (!reader.ReadPictures(reader.FrameMilliseconds(i), reader.slotMask(), jpegs)) continue;
    for (const std::string& jpeg : jpegs) {
      if (!jpeg.empty()) decoder.Decode(jpeg, 160, 120, frame);
    }
  }
  return 0;
}
