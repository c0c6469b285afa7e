#pragma once

#include <cstdint>
#include <string>

#include "account/account_dialog.h"
#include "account/account_workers.h"
#include "account/program_frame.h"
#include "account/worker_thread.h"

namespace orvane {

// The logic of the start-up account check window: asks the web service whether the saved account is
// active and whether this computer's desktop is still one of its active desktops, and closes with
// what the program shows next.
class RegistrationCheck {
 public:
  static constexpr const char* kLogSource = "Check Registration Dialog";

  enum CheckResult : uint8_t {
    kNoResult = 0,
    kNeedSignIn = 1,
    kNeedDesktopList = 2,
    kDesktopAttached = 3,
  };

  // Loads the configuration and chooses the credentials.
  RegistrationCheck(WebServiceState& webService, IAccountDialogView& view, IProgramFrame& frame);
  ~RegistrationCheck();

  void OnShow();
  void OnWorkerResult(int result, int outcome);
  // The Close button or Escape: asks whether to quit and ends the program on Yes.
  void OnQuitRequest();
  // Ends a running request at once (the window is going away).
  void Shutdown();

  uint8_t checkResult() const { return checkResult_; }
  const RegistrationCheckInput& input() const { return input_; }

 private:
  void StopWorker();
  void SaveServiceData();
  void Finish(uint8_t result, const char* logLine);

  WebServiceState& webService_;
  IAccountDialogView& view_;
  IProgramFrame& frame_;
  WebClient client_;
  WorkerThread worker_{client_};
  RegistrationCheckInput input_;
  uint8_t checkResult_ = kNoResult;
};

}  // namespace orvane
