#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "account/account_dialog.h"
#include "account/account_workers.h"
#include "account/program_frame.h"
#include "account/worker_thread.h"

namespace orvane {

// What the desktop list shows: the active desktops as a choice, the inactive ones as lines.
struct DesktopChoice {
  struct Entry {
    std::string name;
    std::string desktopId;
  };
  std::vector<Entry> active;
  int selected = -1;
  std::vector<std::string> inactiveLines;
  // Text of the information panel; the panel is hidden when it is empty.
  std::string information;
};

class IDesktopListView : public virtual IAccountDialogView {
 public:
  virtual void ShowDesktops(const DesktopChoice& choice) = 0;
  // Index of the selected entry of the choice, -1 when none.
  virtual int SelectedEntry() const = 0;
  virtual void SetOkEnabled(bool on) = 0;
  virtual void SetRefreshEnabled(bool on) = 0;
};

// The logic of the desktop list: shows the account's desktops, binds this computer to the one
// chosen, and signs out.

class DesktopListLogic {
 public:
  static constexpr const char* kLogSource = "Server List Dialog";

  enum Mode : uint8_t { kConfirmed = 0, kFromMainWindow = 1, kStartUp = 2 };
  enum DesktopReadiness : uint8_t { kNotChecked = 0, kNotReady = 1, kReady = 2 };
  enum Request : uint8_t { kNoRequest = 0, kFetch = 1, kBind = 2 };

  DesktopListLogic(WebServiceState& webService, IDesktopListView& view, IProgramFrame& frame);
  ~DesktopListLogic();

  // Where the user's password comes from when the dialog is shown (the sign-in dialog's box).
  void SetPasswordSource(std::function<std::string()> source) { passwordSource_ = source; }
  void SetMode(Mode mode) { mode_ = mode; }
  // Before the main window's menu shows the list: menu mode, and the account is read again so
  // that desktops added or changed since the start are there.
  void PrepareForMainWindow() {
    mode_ = kFromMainWindow;
    fetchOnShow_ = true;
  }

  void OnShow();
  void OnWorkerResult(uint32_t code, int result, int outcome);
  void OnOk();
  void OnRefresh();
  void OnLogout();
  void OnClose();
  void Shutdown();

  Mode mode() const { return mode_; }
  uint8_t desktopState() const { return desktopState_; }
  uint8_t runningRequest() const { return runningRequest_; }
  const std::string& computerId() const { return computerId_; }
  const std::string& osId() const { return osId_; }

 private:
  void StartFetch();
  void StopFetch(bool abortTransfer);
  void StartBind();
  void StopBind(bool abortTransfer);
  void BuildList();
  void OnFetchResult(int result, int outcome);
  void OnBindResult(int result, int outcome);
  bool SaveBinding();
  void Busy(bool on);

  WebServiceState& webService_;
  IDesktopListView& view_;
  IProgramFrame& frame_;
  std::function<std::string()> passwordSource_;
  WebClient fetchClient_;
  WebClient bindClient_;
  WorkerThread fetchWorker_{fetchClient_};
  WorkerThread bindWorker_{bindClient_};
  Mode mode_ = kStartUp;
  bool fetchOnShow_ = false;
  uint8_t desktopState_ = kNotChecked;
  std::atomic<uint8_t> runningRequest_{kNoRequest};
  std::string password_;
  std::string boundDesktop_;
  std::string chosenDesktop_;
  std::string computerId_;
  std::string osId_;
  bool boundShown_ = false;
  std::vector<std::string> entryIds_;
};

// The computer id sent with a binding: CRC-32 of the OS id, a zero byte, the e-mail, a zero byte
// and the registration name, in decimal.
std::string ComputeComputerId(const std::string& osId, const std::string& email,
                              const std::string& name);

}  // namespace orvane
