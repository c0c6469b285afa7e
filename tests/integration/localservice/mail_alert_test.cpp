// E-mail alerts with the real service and the SMTP double: an alert with a small picture arrives as
// a MIME message whose attachment decodes as a JPEG, and the alert interval holds back the next.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/codec.h"
#include "base/settings.h"
#include "motion/mail_alert.h"
#include "servicelink/service_session.h"
#include "support/jpeg_decode.h"
#include "support/port_announcing_process.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int CountMails(const fs::path& folder) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    count += entry.path().extension() == ".eml";
  }
  return count;
}

class MailAlertServiceTest : public ::testing::Test {
 protected:
  MailAlertServiceTest() { InitFolders(); }
  test::IsolatedEnvironment env_;
  fs::path mails_ = env_.dataFolder() / "mails";
};

TEST_F(MailAlertServiceTest, AnAlertWithASmallPictureArrivesAndTheIntervalHoldsBackTheNext) {
  test::PortAnnouncingProcess smtp(ORVANE_BINARY_DIR "/bin/orvane_smtpdouble",
                                   {"--dir", mails_.string()});
  WriteSetting(svc::kSmtpUrl, "smtp://127.0.0.1:" + std::to_string(smtp.port()));
  WriteSetting(svc::kSmtpFrom, "cameras@home.example");
  WriteSetting(cfg::kMotionActions, "01");
  WriteSetting(cfg::kMotionEmail, "owner@example.com");
  WriteSetting(cfg::kMotionEmailPicture, "s");
  WriteSetting(cfg::kMotionEmailDigest, 0);  // only the first motion of the interval
  WriteSetting(cfg::kMotionEmailInterval, 15);
  WriteSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionIgnore, false);
  WriteSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionLevel, 5);
  test::ServiceProcess service(test::FreePort());
  ASSERT_TRUE(service.listening());

  const fs::path first = mails_ / "mail-1.eml";
  ASSERT_TRUE(test::WaitFor([&] { return fs::exists(first); }, 2 * test::kDeadline));
  const std::string mail = ReadFile(first);
  EXPECT_NE(mail.find("To: owner@example.com\r\n"), std::string::npos);
  EXPECT_NE(mail.find("From: cameras@home.example\r\n"), std::string::npos);
  EXPECT_NE(mail.find("Subject: Motion detected: Demo camera 1\r\n"), std::string::npos);
  EXPECT_NE(mail.find("MIME-Version: 1.0\r\n"), std::string::npos);
  const std::string marker = "boundary=\"";
  const size_t at = mail.find(marker);
  ASSERT_NE(at, std::string::npos);
  const std::string boundary =
      "--" +
      mail.substr(at + marker.size(), mail.find('"', at + marker.size()) - at - marker.size());
  const size_t part = mail.find("Content-Type: image/jpeg");
  ASSERT_NE(part, std::string::npos);
  const size_t start = mail.find("\r\n\r\n", part) + 4;
  const size_t end = mail.find(boundary + "--", start);
  ASSERT_NE(end, std::string::npos);
  const auto picture = test::DecodeJpeg(Base64Decode(mail.substr(start, end - start)));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 160);
  EXPECT_EQ(picture->height, 120);

  // The camera keeps moving: its motion is seen again well after the first alert, and no second
  // alert comes within the interval.
  ServiceSession session(service.port());
  ASSERT_TRUE(session.Open());
  const auto after = std::chrono::steady_clock::now() + 2s;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        std::string motion;
        uint8_t type = 200;
        return session.Execute("", motion, type) && motion.size() == 8 && (motion[3] & 1) &&
               std::chrono::steady_clock::now() > after;
      },
      test::kDeadline));
  const std::string log = env_.appdata().read("Orvane/Orvane/orvane_server.log");
  EXPECT_NE(log.find("Alert mail sent to owner@example.com"), std::string::npos);
  EXPECT_EQ(CountMails(mails_), 1);
}

// A relay that offers no encryption gets the message without a login, and no message at all when a
// login is set: the password never travels in the clear.
TEST_F(MailAlertServiceTest, ALoginIsOnlySentOverAnEncryptedConnection) {
  test::PortAnnouncingProcess smtp(ORVANE_BINARY_DIR "/bin/orvane_smtpdouble",
                                   {"--dir", mails_.string()});
  MailRelay relay;
  relay.url = "smtp://127.0.0.1:" + std::to_string(smtp.port());
  relay.from = "cameras@home.example";
  const std::string message = "Subject: test\r\n\r\nbody\r\n";
  EXPECT_EQ(SendMail(relay, "owner@example.com", message), "");
  EXPECT_EQ(CountMails(mails_), 1);

  relay.user = "cameras";
  relay.password = "secret";
  EXPECT_NE(SendMail(relay, "owner@example.com", message), "");
  EXPECT_EQ(CountMails(mails_), 1);
}

}  // namespace
}  // namespace orvane
