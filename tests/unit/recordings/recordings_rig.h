#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "recordings/recordings_logic.h"
#include "servicelink/preview_composer.h"
#include "support/picture_stream.h"
#include "support/spy_link.h"

namespace orvane::test {

// The recordings page's logic over a real preview composer. The rig plays the main window: preview
// control starts and stops the composer's playback of the selected item, and every command the
// page or the composer queues is recorded.
class RecordingsRig : public IRecordingsHost {
 public:
  struct Control {
    int wParam;
    int lParam;
    bool operator==(const Control&) const = default;
  };

  SpyLink link;
  std::vector<std::string> queued;
  PreviewComposer composer{link, [this](const std::string& c) { queued.push_back(c); }, {}};
  RecordingsLogic logic{*this};

  std::vector<Control> controls;
  std::vector<int> viewButtons;
  std::string list;
  bool gateOpen = true;
  bool shown = true;
  bool exporting = false;
  bool confirm = true;
  int deleteFailures = 0;
  std::string folder;
  std::vector<std::pair<int, std::function<void()>>> later;

  RecordingsRig() {
    logic.SetComposer(&composer);
    logic.SetDate(2026, 3, 7);
  }

  // The service's answers as the poller hands them over.
  void Arrive(const std::string& reply) {
    list = reply;
    logic.ListArrived();
  }
  // A playback description: rate, duration, frame count and the camera shown.
  void Describe(uint16_t fps, uint32_t seconds, uint32_t frames, uint8_t camera) {
    std::string d(15, '\0');
    d[4] = static_cast<char>(fps);
    for (int i = 0; i < 4; ++i) {
      d[6 + i] = static_cast<char>(seconds >> (8 * i));
      d[10 + i] = static_cast<char>(frames >> (8 * i));
    }
    d[14] = static_cast<char>(camera);
    composer.PlaybackDescription(d);
  }
  // A complete picture of frame `index`, shown as the preview panel shows it.
  void Picture(uint32_t index) {
    std::string data = "\x04";
    for (int i = 0; i < 4; ++i) data += static_cast<char>(index >> (8 * i));
    composer.PictureReply(Record(0, data), 4);
    gateOpen = true;
    logic.Player().PictureShown();
  }
  std::string LastQueued() const { return queued.empty() ? std::string() : queued.back(); }
  const PlayerDisplay& Display() const { return logic.Player().Display(); }

  // IRecordingsHost
  void QueueCommand(const std::string& command) override { queued.push_back(command); }
  void SendPreviewControl(int wParam, int lParam) override {
    controls.push_back({wParam, lParam});
    if (composer.ActiveOrNone()) composer.StopPreview();
    if (wParam == 2 || wParam == 3)
      composer.StartPlayback(logic.SelectedKey(), lParam, wParam == 3);
  }
  void CloseInterfaceGate() override { gateOpen = false; }
  void SetViewButton(int view) override { viewButtons.push_back(view); }
  bool PageShown() const override { return shown; }
  std::string RecordingsList() const override { return list; }
  bool Exporting() const override { return exporting; }
  bool ConfirmDelete(bool) override { return confirm; }
  void ReportDeleteFailed() override { ++deleteFailures; }
  void After(int ms, std::function<void()> then) override {
    later.emplace_back(ms, std::move(then));
  }
  std::string RecordingsFolder() const override { return folder; }
};

}  // namespace orvane::test
