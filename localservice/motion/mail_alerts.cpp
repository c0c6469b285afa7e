/*
 * Turns motion measurements into alert mails without making the caller wait. Motion runs on the
 * motion thread and owns the period and digest state. It hands finished mails to Queue, which
 * pushes them onto a bounded job list under mutex_. Loop pops jobs and sends them with the lock
 * released, and reports a failure through failed_, which Motion reads on its next call.
 */
#include "motion/mail_alerts.h"

#include "capture/scene_renderer.h"
#include "motion/mail_alert.h"
#include "service_event_log.h"
#include "servicelink/motion_settings_text.h"

namespace orvane {

MailAlerts::MailAlerts(ServiceEventLog* log, NameSource names, PictureSource pictures,
                       Sender sender)
    : log_(log),
      names_(std::move(names)),
      pictures_(std::move(pictures)),
      sender_(std::move(sender)),
      thread_(&MailAlerts::Loop, this) {}

MailAlerts::~MailAlerts() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void MailAlerts::Motion(unsigned slots, const MotionActionSettings& settings,
                        std::chrono::steady_clock::time_point now) {
  {
    std::lock_guard lock(mutex_);
    // After a failed send the open period and its digest are dropped, so the next motion opens a
    // new period and alerts again.
    if (failed_) {
      failed_ = false;
      periodEnd_.reset();
      digest_.clear();
    }
  }
  // This runs even when slots is 0, so a digest goes out once its period has ended, even after
  // motion stops.
  if (periodEnd_ && now >= *periodEnd_) {
    if (!digest_.empty()) {
      Queue(digestSettings_, std::move(digest_), digestSlot_, std::move(digestPicture_));
    }
    digest_.clear();
    periodEnd_.reset();
  }
  if (slots == 0) return;
  if (!IsValidAlertAddress(settings.address)) {
    if (!addressReported_ && log_) {
      log_->Write("No alert mail: the alert address is missing or not valid");
    }
    addressReported_ = true;
    return;
  }
  addressReported_ = false;
  int slot = 1;
  while (!(slots & (1u << (slot - 1)))) ++slot;
  std::string line = "Motion at " + ClockText(std::chrono::system_clock::now()) + " on";
  for (int s = 1; s <= 4; ++s) {
    if (slots & (1u << (s - 1))) line += " " + names_(s) + " (" + std::to_string(s) + ")";
  }
  const bool opening = !periodEnd_;
  if (opening) periodEnd_ = now + std::chrono::minutes(settings.intervalMinutes);
  if (!settings.digest) {
    if (opening) {
      std::string jpeg = settings.picture == '-' ? "" : pictures_(slot, settings.picture == 's');
      Queue(settings, {line}, slot, std::move(jpeg));
    }
    return;
  }
  if (opening) {
    digestSlot_ = slot;
    digestSettings_ = settings;
    digestPicture_ = settings.picture == '-' ? "" : pictures_(slot, settings.picture == 's');
  }
  // One line per second of motion is plenty.
  if (digest_.size() < kMaxDigestLines && (digest_.empty() || digest_.back() != line)) {
    digest_.push_back(std::move(line));
  }
}

void MailAlerts::Queue(const MotionActionSettings& settings, std::vector<std::string> lines,
                       int slot, std::string jpeg) {
  const MailRelay relay = ReadMailRelay();
  AlertMail mail;
  mail.from = relay.from;
  mail.to = settings.address;
  mail.subject = "Motion detected: " + names_(slot);
  mail.lines = std::move(lines);
  mail.html = settings.html;
  mail.jpeg = std::move(jpeg);
  mail.date = std::chrono::system_clock::now();
  {
    std::lock_guard lock(mutex_);
    // The oldest waiting mail is dropped, so at most kMaxQueued mails wait.
    if (jobs_.size() >= kMaxQueued) {
      jobs_.pop_front();
      if (log_) log_->Write("Alert mail dropped: too many waiting for the relay");
    }
    jobs_.push_back({settings.address, BuildAlertMessage(mail)});
  }
  wake_.notify_all();
}

void MailAlerts::Flush() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return jobs_.empty() && !sending_; });
}

void MailAlerts::Loop() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    sending_ = true;
    // The lock is released while the relay is busy, so Queue and Flush are not held up.
    lock.unlock();
    const std::string error = sender_(job.to, job.message);
    if (log_) {
      log_->Write(error.empty() ? "Alert mail sent to " + job.to
                                : "Alert mail to " + job.to + " failed: " + error);
    }
    lock.lock();
    if (!error.empty()) failed_ = true;
    sending_ = false;
    wake_.notify_all();
  }
}

}  // namespace orvane
