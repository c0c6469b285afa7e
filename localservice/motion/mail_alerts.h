#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "motion/motion_actions.h"

namespace orvane {

class ServiceEventLog;

// E-mail alerts on motion. The first motion opens an alert period of the configured interval. With
// "only the first motion" the alert goes out at once and further motion of the period is not
// mailed; otherwise the motions of the period are gathered and mailed as one digest when it ends.
// Mails are sent on a thread of their own, so detection never waits for the relay; a failed send is
// logged and ends the period, so the next motion alerts again.
class MailAlerts : public MotionAlertSink {
 public:
  // The camera name and a JPEG of the camera in a slot (small: 160 x 120, else 320 x 240).
  using NameSource = std::function<std::string(int slot)>;
  using PictureSource = std::function<std::string(int slot, bool small)>;
  // Sends one message; returns an error text, empty on success.
  using Sender = std::function<std::string(const std::string& to, const std::string& message)>;
  static constexpr size_t kMaxQueued = 8;
  static constexpr size_t kMaxDigestLines = 200;

  MailAlerts(ServiceEventLog* log, NameSource names, PictureSource pictures, Sender sender);
  ~MailAlerts() override;

  void Motion(unsigned slots, const MotionActionSettings& settings,
              std::chrono::steady_clock::time_point now) override;
  // Waits until every queued mail has been tried (tests).
  void Flush();

 private:
  struct Job {
    std::string to;
    std::string message;
  };
  void Queue(const MotionActionSettings& settings, std::vector<std::string> lines, int slot,
             std::string jpeg);
  void Loop();

  ServiceEventLog* log_;
  NameSource names_;
  PictureSource pictures_;
  Sender sender_;

  // The motion thread's own.
  std::optional<std::chrono::steady_clock::time_point> periodEnd_;
  std::vector<std::string> digest_;
  int digestSlot_ = 0;
  std::string digestPicture_;
  MotionActionSettings digestSettings_;
  bool addressReported_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool sending_ = false;
  bool failed_ = false;  // a send failed: the motion thread ends its period
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvane
