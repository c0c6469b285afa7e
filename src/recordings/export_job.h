#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvane {

// What the export job shows: the progress window and the final message.
class IExportView {
 public:
  virtual ~IExportView() = default;
  // The progress window at 0 with its timer on; hidden again until the service says "started".
  virtual void PrepareProgress() = 0;
  virtual void ShowProgress() = 0;
  virtual void SetProgress(int thousandths) = 0;
  virtual void HideProgress() = 0;
  // The final message: the text of "videoExport_result_" + state, and the service's reason for an
  // error when it gave one.
  virtual void ShowResult(const std::string& state, const std::string& reason) = 0;
};

// The one export of the process: the service encodes, the panel starts it with "PY camera=...",
// asks for progress with "PY stop=0" (one query at a time) and cancels with "PY stop=1". The
// service's PY replies are handed to Reply on the window thread.
class ExportJob {
 public:
  using CommandSink = std::function<void(const std::string&)>;
  // Ticks of the progress timer after which an unanswered progress query counts as lost.
  static constexpr int kQueryLostTicks = 10;

  explicit ExportJob(CommandSink enqueue) : enqueue_(std::move(enqueue)) {}

  void SetView(IExportView* view) { view_ = view; }
  bool Exporting() const { return exporting_; }
  const std::string& TargetFile() const { return targetFile_; }

  // Queues the export command unless an export runs; false when one does.
  bool Start(const std::string& command, const std::string& targetFile);
  void Query();
  void Cancel();
  // The progress window's timer; false when no export runs (the window stops its timer and hides).
  bool TimerTick();
  // The argument of a PY reply: "started", "progress n", "stopped", "success" or "error" (with the
  // service's reason after it when it refused the export).
  void Reply(std::string_view argument);
  // The service went away: it will not finish the export; it ends as an error.
  void ServiceLost();

 private:
  void Finish(std::string state, std::string reason = {});

  CommandSink enqueue_;
  IExportView* view_ = nullptr;
  bool exporting_ = false;
  std::string targetFile_;
  bool queryOutstanding_ = false;
  int queryTicks_ = 0;
};

}  // namespace orvane
