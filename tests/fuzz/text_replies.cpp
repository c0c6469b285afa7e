// The text replies of the local service as the panel reads them: split into code and argument,
// then handed to the reader of their code as the poller and the main window do: the status flags
// of PS, the pending messages of PP with the pop-up text, the export progress of PY, and the texts
// the status tracker stores. Input: one reply per line.

#include "fuzz/fuzz_input.h"
#include "mainwindow/popup_text.h"
#include "recordings/export_job.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/status_tracker.h"

namespace {

class SilentWindow : public orvane::IMainWindowLink {
 public:
  intptr_t Send(uint32_t, uintptr_t, intptr_t) override { return 0; }
  void Post(uint32_t, uintptr_t, intptr_t) override {}
};

void ShowPopup(std::string_view text) {
  const orvane::PopupText popup = orvane::ParsePopupText(text);
  const std::string wrapped = orvane::WrapText(popup.message, 30);
  orvane::WrapText(orvane::UnwrapText(wrapped), 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  SilentWindow window;
  InterfaceGate gate;
  StatusTracker status(
      window, gate, [] { return true; }, "");
  std::atomic<bool> statusSeen{false};
  ExportJob exportJob([](const std::string&) {});
  exportJob.Start("PY camera=0", "/nowhere/x.avi");
  for (const std::string_view line : fuzz::Lines(fuzz::AsText(data, size), 64)) {
    const auto reply = SplitTextReply(line);
    if (!reply) continue;
    const std::string& argument = reply->argument;
    switch (reply->code) {
      case TextReplyCode::kStatus:
        ParseStatus(argument);
        status.ApplyStatusReply(argument, statusSeen);
        status.ViewerCount();
        break;
      case TextReplyCode::kPendingMessage: {
        const PendingMessage message = ParsePendingMessage(argument);
        if (message.gateId) status.SetGateId(*message.gateId);
        SplitIconPrefix(message.text);
        ShowPopup(message.text);
        break;
      }
      case TextReplyCode::kExport:
        exportJob.Reply(argument);
        exportJob.TimerTick();
        break;
      case TextReplyCode::kSlotMap:
        status.SetSlotMap(argument);
        break;
      default:
        status.SetDeviceSettings(argument);
        break;
    }
  }
  return 0;
}
