// The picture stream as the panel reads it: a run of picture replies (type 1 while parts follow, 4
// for the last) walked by the preview composer, each tile rebuilt from the cached JPEG header and
// drawn on the canvas as the main window does, the motion record handed to the status tracker.
// Input: a start byte (live or playback), then replies, each a type byte and a length-prefixed
// payload.

#include "fuzz/fuzz_input.h"
#include "preview/picture_canvas.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"

namespace orvane {
namespace {

// The main window's part: draws each tile, reads the playback texts.
class CanvasWindow : public IMainWindowLink {
 public:
  const PreviewComposer* composer = nullptr;
  intptr_t Send(uint32_t code, uintptr_t, intptr_t) override {
    if (code == WM_PICTURE_TILE && composer) {
      int x = 0, y = 0;
      const std::string tile = composer->PendingTile(x, y);
      canvas_.DrawTile(tile, x, y);
    } else if (code == WM_PICTURE_DONE && composer) {
      if (auto playback = composer->Playback()) playback->FrameTimeText();
    }
    return 0;
  }
  void Post(uint32_t, uintptr_t, intptr_t) override {}

 private:
  PictureCanvas canvas_;
};

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static CanvasWindow window;
  InterfaceGate gate;
  StatusTracker status(
      window, gate, [] { return true; }, "");
  PreviewComposer composer(
      window, [](const std::string&) {},
      [&](std::string_view record) { status.SetMotionRecord(record); });
  window.composer = &composer;
  fuzz::InputReader input(fuzz::AsText(data, size));
  if (input.Byte() & 1) {
    composer.StartPlayback("202405060915", 1, false);
  } else {
    composer.StartLive(0);
  }
  while (!input.Empty()) {
    const uint8_t type = input.Byte() & 1 ? 1 : 4;
    composer.PictureReply(input.Piece(), type);
  }
  status.MotionLevels();
  window.composer = nullptr;
  return 0;
}
