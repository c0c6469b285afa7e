// The playback description (reply type 7) as the panel reads it, and the texts the recordings page
// shows from it. Input: one description.

#include "fuzz/fuzz_input.h"
#include "servicelink/preview_composer.h"

namespace {

class SilentWindow : public orvane::IMainWindowLink {
 public:
  intptr_t Send(uint32_t, uintptr_t, intptr_t) override { return 0; }
  void Post(uint32_t, uintptr_t, intptr_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  SilentWindow window;
  PreviewComposer composer(window, [](const std::string&) {}, {});
  composer.StartPlayback("202405060915", 2, false);
  composer.PlaybackDescription(fuzz::AsText(data, size));
  const auto playback = composer.Playback();
  playback->DurationText();
  playback->PositionText();
  playback->FrameTimeText();
  // A rate above 1000 gives 0: pictures as fast as the service answers, as for 1000.
  fuzz::Require(composer.PicturePeriod() >= 0);
  return 0;
}
