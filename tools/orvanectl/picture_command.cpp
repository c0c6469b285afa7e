// orvanectl picture: saves one complete live picture of a camera slot as a 320 x 240 JPEG.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

#include "base/settings.h"
#include "ctl_command.h"
#include "preview/picture_canvas.h"
#include "preview/preview_snapshot.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"

namespace orvane::ctl {
namespace {

constexpr auto kPictureDeadline = std::chrono::seconds(15);
constexpr int kJpegQuality = 90;

// Plays the main window for the composer: draws each tile as it is handed over and notes when a
// picture holding at least one tile is complete.
class CanvasLink : public IMainWindowLink {
 public:
  void SetComposer(const PreviewComposer* composer) { composer_ = composer; }

  intptr_t Send(uint32_t code, uintptr_t, intptr_t) override {
    if (code == WM_PICTURE_TILE && composer_) {
      int x = 0, y = 0;
      std::string tile = composer_->PendingTile(x, y);
      std::lock_guard lock(mutex_);
      if (canvas_.DrawTile(tile, x, y)) ++tiles_;
    } else if (code == WM_PICTURE_DONE) {
      std::lock_guard lock(mutex_);
      if (tiles_ > 0) done_ = true;
      doneChanged_.notify_all();
    }
    return 0;
  }
  void Post(uint32_t, uintptr_t, intptr_t) override {}

  // The first complete picture as JPEG, or empty with a reason after the deadline.
  std::string WaitForPicture(std::string& error) {
    std::unique_lock lock(mutex_);
    if (!doneChanged_.wait_for(lock, kPictureDeadline, [&] { return done_; })) {
      error = "no complete picture arrived from the local service";
      return {};
    }
    std::string jpeg = EncodeJpegRgb(canvas_.Rgb().data(), PictureCanvas::kWidth,
                                     PictureCanvas::kHeight, PictureCanvas::kPitch, kJpegQuality);
    if (jpeg.empty()) error = "the picture could not be encoded";
    return jpeg;
  }

 private:
  const PreviewComposer* composer_ = nullptr;
  std::mutex mutex_;
  std::condition_variable doneChanged_;
  PictureCanvas canvas_;
  int tiles_ = 0;
  bool done_ = false;
};

int RunPicture(Context& context) {
  long slot = 0;
  std::string output;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    const bool hasValue = i + 1 < context.args.size();
    if (arg == "--slot" && hasValue) {
      if (!ParseNumber(context.args[++i], 0, 4, slot)) {
        return UsageError(context, "--slot needs a number from 0 to 4");
      }
    } else if (arg == "-o" && hasValue) {
      output = context.args[++i];
    } else {
      return UsageError(context, "picture takes [--slot N] -o FILE");
    }
  }
  if (output.empty()) return UsageError(context, "picture needs -o FILE");

  // A first handshake tells a missing service apart from a missing picture.
  if (auto probe = OpenSession(context); !probe) {
    return kExitNoService;
  } else {
    probe->Disconnect();
  }

  InitFolders();
  CanvasLink link;
  InterfaceGate gate;
  // No service window to look for here: the service counts as present and the poller retries.
  StatusTracker status(
      link, gate, [] { return true; }, "");
  ServicePoller* poller = nullptr;
  PreviewComposer composer(
      link, [&](const std::string& command) { poller->Enqueue(command); },
      [&](std::string_view record) { status.SetMotionRecord(record); });
  link.SetComposer(&composer);
  ServicePoller polling(status, &composer, context.port);
  poller = &polling;

  std::string error;
  if (!polling.Start(&error)) {
    context.err << "orvanectl: cannot start polling: " << error << '\n';
    return kExitFailed;
  }
  composer.StartLive(static_cast<int32_t>(slot));
  const std::string jpeg = link.WaitForPicture(error);
  composer.StopPreview();
  polling.Stop();
  if (jpeg.empty()) {
    context.err << "orvanectl: " << error << '\n';
    return kExitFailed;
  }
  if (std::string failure = WriteFileBytes(output, jpeg); !failure.empty()) {
    context.err << "orvanectl: " << output << ": " << failure << '\n';
    return kExitFailed;
  }
  context.out << "saved " << output << " (" << jpeg.size() << " bytes)\n";
  return kExitOk;
}

const Registration registration{{
    "picture",
    "[--slot N] -o FILE",
    "Starts the live preview of camera slot N (1-4, or 0 for the four-camera view; default 0),\n"
    "gathers one complete picture and saves it as a 320 x 240 JPEG file.",
    RunPicture,
}};

}  // namespace
}  // namespace orvane::ctl
