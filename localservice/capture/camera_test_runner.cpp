/*
 * Runs one network camera connection test at a time on a worker thread and turns the panel's
 * commands into reply payloads. Start parses the record, claims running_ under mutex_, joins the
 * worker of an earlier test, resets the shared state and starts either the RTSP probe or the HTTP
 * test. The worker writes its progress into permille_ and, when it ends, stores final_ unless a
 * cancel already set it, then clears running_. Handle answers Info from final_ first, so a
 * cancelled test reports that at once while its worker is still winding down.
 */
#include "capture/camera_test_runner.h"

#include "base/ip_camera_record.h"
#include "capture/rtsp_cameras.h"
#include "service_event_log.h"

namespace orvane {

namespace {

// The reply to an RTSP test. With 300 the text is the path that worked, then on a line of its own
// the stream found; the panel saves the first line as the path. The text travels behind the
// picture, so a failure sends an empty picture (the panel draws no picture for a failure) to carry
// its reason.
std::string RtspFinalPayload(const RtspTestOutcome& outcome) {
  std::string text = outcome.text;
  // For example, path "/live" and text "T" give "/live\nT".
  if (outcome.code == camera_test::kOkWithPath) text = outcome.path + "\n" + text;
  // A non-empty text with a picture of the wrong size is sent behind an all-zero picture of
  // kPictureBytes bytes. An empty text keeps outcome.bgr unchanged.
  if (text.empty() || outcome.bgr.size() == camera_test::kPictureBytes) {
    return camera_test::FinalPayload(outcome.code, outcome.bgr, text);
  }
  return camera_test::FinalPayload(outcome.code, std::string(camera_test::kPictureBytes, '\0'),
                                   text);
}

}  // namespace

using namespace camera_test;

CameraTestRunner::~CameraTestRunner() {
  // Setting cancel_ first lets a running test end early. The join keeps the worker from touching
  // members after destruction.
  cancel_ = true;
  JoinWorker();
}

void CameraTestRunner::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

std::string CameraTestRunner::Handle(const Command& command) {
  if (command.verb == kStart) return Start(command.argument);
  std::lock_guard lock(mutex_);
  if (command.verb == kCancel) {
    // Only a running test without a result is cancelled; a later cancel just echoes kCancel.
    // Setting final_ here makes the worker's `if (!final_)` discard its own result.
    if (running_ && !final_) {
      cancel_ = true;
      final_ = FinalPayload(kCancelled, {}, {});
      if (log_) log_->Write("Camera test cancelled");
    }
    return std::string(kCancel);
  }
  if (command.verb == kInfo) {
    if (final_) return *final_;
    // Before the first progress callback, Info answers kStart.
    if (running_) return permille_ < 0 ? std::string(kStart) : ProgressPayload(permille_);
    return FinalPayload(kUnknown, {}, "No camera test has run.");
  }
  return FinalPayload(kUnknown, {}, "Unknown camera test command.");
}

std::string CameraTestRunner::Start(const std::string& recordText) {
  IpCameraRecord record;
  if (!ParseIpCameraRecord(recordText, record)) {
    return FinalPayload(kUnknown, {}, "The camera record is not valid.");
  }
  {
    std::lock_guard lock(mutex_);
    // A test still fetching counts as running even after a cancel, until its worker has ended.
    if (running_) return FinalPayload(kAlreadyRunning, {}, {});
    // Claiming running_ under the lock means only one of two concurrent Starts can get past this
    // point.
    running_ = true;
  }
  // The join happens outside the lock because a worker takes mutex_ for its last steps, and
  // joining while holding it could deadlock.
  JoinWorker();  // a finished test's thread
  std::lock_guard lock(mutex_);
  cancel_ = false;
  permille_ = -1;
  final_.reset();
  IpCameraAddresses addresses = ParseAddressList(record.addressList);
  // The record's own address is used when the list has no base, or when the record points at RTSP
  // but the list's base does not.
  if (addresses.base.empty() || (IsRtspAddress(record.address) && !IsRtspAddress(addresses.base)))
    addresses.base = record.address;
  const CameraLogin login{record.authorization, record.login, record.password};
  if (IsRtspAddress(addresses.base)) {
    RtspOptions options = rtspOptions_;
    options.login = login;
    options.udp = RtspTransportIsUdp(record.name);
    if (log_) {
      log_->Write("Camera test of " + RtspAddressWithoutLogin(addresses.base) + " over " +
                  std::to_string(addresses.paths.size() + 1) + " addresses, RTSP over " +
                  (options.udp ? "UDP" : "TCP"));
    }
    // The addresses are moved into the thread, options are copied and cancel_ is shared. The probe
    // reads cancel_ to stop early.
    worker_ = std::thread([this, addresses = std::move(addresses), options] {
      const RtspTestOutcome outcome =
          RunRtspCameraTest(addresses.base, addresses.paths, options, cancel_, [this](int p) {
            std::lock_guard lock(mutex_);
            permille_ = p;
          });
      std::lock_guard lock(mutex_);
      if (!final_) final_ = RtspFinalPayload(outcome);
      if (log_ && !outcome.probes.empty()) {
        const RtspProbe& last = outcome.probes.back();
        log_->Write("Camera test ended with code " + std::to_string(outcome.code) + " at " +
                    last.url + ": " + (last.error.empty() ? last.text : last.error));
      }
      // running_ is cleared last under the same lock as final_, so a new Start sees the finished
      // result already stored.
      running_ = false;
    });
    return std::string(kStart);
  }
  if (log_) {
    log_->Write("Camera test of " + addresses.base + " over " +
                std::to_string(addresses.paths.size() + 1) + " addresses");
  }
  worker_ = std::thread([this, addresses = std::move(addresses), login] {
    const CameraTestOutcome outcome =
        RunCameraTest(addresses.base, addresses.paths, login, limits_, cancel_, [this](int p) {
          std::lock_guard lock(mutex_);
          permille_ = p;
        });
    std::lock_guard lock(mutex_);
    if (!final_) final_ = FinalPayload(outcome.code, outcome.bgr, outcome.text);
    if (log_ && !outcome.fetches.empty()) {
      const CameraFetch& last = outcome.fetches.back();
      log_->Write("Camera test ended with code " + std::to_string(outcome.code) + " at " +
                  last.url + (last.error.empty() ? "" : ": " + last.error));
    }
    running_ = false;
  });
  return std::string(kStart);
}

}  // namespace orvane
