/*
 * Tests MailAlerts, which decides when motion sends a mail, and BuildAlertMessage, which formats
 * one. The fixture turns mail on with a 5-minute interval and no digest. It gives MailAlerts a
 * name callback ("Cam " plus the slot), a picture callback that answers "small" or "large", and a
 * send callback that records the message under a mutex or fails with failWith_. Motion takes a
 * camera bit mask; bit 0 is "Cam 1", so bit i names slot i + 1. Sent flushes the alerts before
 * copying what was sent.
 */
#include "motion/mail_alerts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "base/codec.h"
#include "base/settings.h"
#include "motion/mail_alert.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using SteadyTime = std::chrono::steady_clock::time_point;

class MailAlertsTest : public ::testing::Test {
 protected:
  MailAlertsTest() {
    InitFolders();
    settings_.mail = true;
    settings_.address = "owner@example.com";
    settings_.intervalMinutes = 5;
    settings_.digest = false;
  }

  std::vector<std::string> Sent() {
    alerts_.Flush();
    std::lock_guard lock(mutex_);
    return sent_;
  }

  test::IsolatedEnvironment env_;
  std::mutex mutex_;
  std::vector<std::string> sent_;
  std::string failWith_;
  MotionActionSettings settings_;
  // A fixed steady-clock moment from which every test counts its times.
  SteadyTime t0_{std::chrono::hours(5)};
  MailAlerts alerts_{nullptr, [](int slot) { return "Cam " + std::to_string(slot); },
                     [](int, bool small) { return std::string(small ? "small" : "large"); },
                     [this](const std::string&, const std::string& message) {
                       std::lock_guard lock(mutex_);
                       if (!failWith_.empty()) return failWith_;
                       sent_.push_back(message);
                       return std::string();
                     }};
};

TEST_F(MailAlertsTest, FirstMotionOnlyMailsOncePerInterval) {
  // A mask of 0 is no motion and sends nothing.
  alerts_.Motion(0, settings_, t0_);
  EXPECT_TRUE(Sent().empty());
  alerts_.Motion(0b0010, settings_, t0_ + seconds(1));
  alerts_.Motion(0b0010, settings_, t0_ + seconds(30));
  alerts_.Motion(0b0001, settings_, t0_ + minutes(4));
  // The motions at 30 s and 4 min fall inside the 5-minute interval from the first mail, so only
  // one goes out.
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_NE(Sent()[0].find("Subject: Motion detected: Cam 2\r\n"), std::string::npos);
  // A single-motion mail carries the small picture, base64 encoded.
  EXPECT_NE(Sent()[0].find(Base64Encode("small")), std::string::npos);
  // Exactly one interval after the first mail, the next motion mails again, this time for Cam 1.
  alerts_.Motion(0b0001, settings_, t0_ + seconds(1) + minutes(5));
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_NE(Sent()[1].find("Subject: Motion detected: Cam 1\r\n"), std::string::npos);
}

TEST_F(MailAlertsTest, DigestMailsTheMotionsOfThePeriodWhenItEnds) {
  settings_.digest = true;
  settings_.picture = 'n';
  settings_.html = true;
  alerts_.Motion(0b0001, settings_, t0_);
  // The digest gathers bits 0 and 2 over the period from t0. At 4 min nothing has gone out; the
  // empty motion at 5 min ends the period and sends one mail listing both cameras.
  alerts_.Motion(0b0100, settings_, t0_ + minutes(2));
  alerts_.Motion(0, settings_, t0_ + minutes(4));
  EXPECT_TRUE(Sent().empty());
  alerts_.Motion(0, settings_, t0_ + minutes(5));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("Content-Type: text/html"), std::string::npos);
  EXPECT_NE(sent[0].find("Cam 1 (1)"), std::string::npos);
  EXPECT_NE(sent[0].find("Cam 3 (3)"), std::string::npos);
  // The digest carries the large picture.
  EXPECT_NE(sent[0].find(Base64Encode("large")), std::string::npos);
}

TEST_F(MailAlertsTest, AFailedSendIsTriedAgainAtTheNextMotion) {
  failWith_ = "connection refused";
  // A non-empty return from the send callback is a failure and does not start the interval, so the
  // motion 10 s later sends.
  alerts_.Motion(0b0001, settings_, t0_);
  EXPECT_TRUE(Sent().empty());
  failWith_.clear();
  alerts_.Motion(0b0001, settings_, t0_ + seconds(10));
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(MailAlertsTest, BadAddressesGetNoMail) {
  // An empty address, one with a line break and an extra header, and one without an at sign each
  // get no mail.
  for (const char* address : {"", "x@y.z\r\nBcc: all@example.com", "no-at.example.com"}) {
    settings_.address = address;
    alerts_.Motion(0b0001, settings_, t0_);
  }
  EXPECT_TRUE(Sent().empty());
}

TEST(AlertMessageTest, HeadersStayOnOneLineAndThePictureIsAttached) {
  AlertMail mail;
  mail.from = "orvane@localhost";
  mail.to = "owner@example.com";
  mail.subject = "Motion detected: Cam\r\nBcc: all@example.com";
  mail.lines = {"Motion at 10:00:00 on Cam (1)"};
  mail.jpeg = std::string(200, '\xAB');
  const std::string message = BuildAlertMessage(mail);
  // Line breaks in the subject are removed, not kept, so no extra header line appears. The subject
  // text is joined.
  EXPECT_EQ(message.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(message.find("Subject: Motion detected: CamBcc: all@example.com\r\n"),
            std::string::npos);
  EXPECT_NE(message.find("Content-Type: multipart/mixed; boundary="), std::string::npos);
  // The attachment's base64 body starts after the blank line that follows its Content-Type and
  // ends at the next boundary dash pair.
  const size_t start = message.find("\r\n\r\n", message.find("Content-Type: image/jpeg")) + 4;
  const size_t end = message.find("--", start);
  const std::string encoded = message.substr(start, end - start);
  // Every base64 line is at most 76 characters. Decoding the whole body gives back the JPEG bytes.
  for (size_t at = 0; at + 2 < encoded.size(); at = encoded.find("\r\n", at) + 2) {
    EXPECT_LE(encoded.find("\r\n", at) - at, 76u);
  }
  EXPECT_EQ(Base64Decode(encoded), mail.jpeg);
}

TEST(AlertMessageTest, BodyLinesEndOnlyInCrLf) {
  AlertMail mail;
  mail.subject = "Motion";
  mail.lines = {"Motion on Cam\rX\nY\r\nZ"};
  for (const bool html : {false, true}) {
    mail.html = html;
    const std::string message = BuildAlertMessage(mail);
    // The markup drops control characters other than LF.
    EXPECT_NE(message.find(html ? "CamX\r\nY\r\nZ" : "Cam\r\nX\r\nY\r\nZ"), std::string::npos)
        << html;
    // Each CR or LF found must start a CRLF pair. The search then resumes two characters on, past
    // that pair.
    for (size_t at = message.find_first_of("\r\n"); at != std::string::npos;
         at = message.find_first_of("\r\n", at + 2)) {
      ASSERT_EQ(message.compare(at, 2, "\r\n"), 0) << html << " at " << at;
    }
  }
}

}  // namespace
}  // namespace orvane
