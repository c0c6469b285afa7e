#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/codec.h"
#include "base/settings.h"
#include "platform/self_signed_certificate.h"
#include "service_settings.h"
#include "support/jpeg_decode.h"
#include "support/loopback_socket.h"
#include "support/orvanectl_runner.h"
#include "support/raw_tls_connection.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "viewer/stored_viewer_digest.h"

namespace orvane {
namespace {

struct HttpAnswer {
  long status = 0;  // 0: no HTTP answer at all
  std::string body;
  std::string contentType;
};

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The real service with its viewer endpoint on 127.0.0.1 and a free port, asked over HTTPS with
// libcurl trusting only the certificate the service made.
class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() {
    InitFolders();
    WriteSetting(svc::kViewerListen, "127.0.0.1");
    WriteSetting(svc::kViewerPort, static_cast<int>(viewerPort_));
    service_ = std::make_unique<test::ServiceProcess>(test::FreePort());
  }

  HttpAnswer Get(const std::string& path, const std::string& credentials = {},
                 const std::string& extraHeader = {}) {
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    const std::string url = "https://127.0.0.1:" + std::to_string(viewerPort_) + path;
    const std::string ca = (env_.dataFolder() / "viewer_certificate.pem").string();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    if (!credentials.empty()) {
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
      curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str());
    }
    curl_slist* headers = nullptr;
    if (!extraHeader.empty()) headers = curl_slist_append(headers, extraHeader.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (curl_easy_perform(curl) == CURLE_OK) {
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
      char* type = nullptr;
      curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
      if (type != nullptr) answer.contentType = type;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
  }

  // Sets the viewer password through the panel's command and waits until the endpoint takes it.
  void SetPassword(const std::string& password) {
    const auto reply = test::RunOrvanectlOn(
        service_->port(),
        {"send", "PA 0;" + Base64Encode(ViewerPasswordDigest(password)) + ";default"});
    ASSERT_EQ(reply.exitCode, 0) << reply.out << reply.err;
    ASSERT_TRUE(test::WaitFor([&] { return Get("/", "default:" + password).status == 200; }));
  }

  std::string Status() { return test::RunOrvanectlOn(service_->port(), {"status"}).out; }
  std::string Log() const { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); }

  test::IsolatedEnvironment env_;
  uint16_t viewerPort_ = test::FreePort();
  std::unique_ptr<test::ServiceProcess> service_;
};

TEST_F(ViewerTest, OpensWithAPasswordServesLivePicturesOnlySignedInAndCountsViewers) {
  ASSERT_TRUE(service_->listening());
  // The certificate is made at start and its fingerprint published before any password exists.
  std::string error;
  const std::string fingerprint =
      CertificateFingerprint((env_.dataFolder() / "viewer_certificate.pem").string(), error);
  ASSERT_FALSE(fingerprint.empty()) << error;
  EXPECT_EQ(ReadSetting(svc::kViewerFingerprint), fingerprint);
  EXPECT_FALSE(test::CanConnect(viewerPort_)) << "no password: the endpoint is off";

  SetPassword("p\xC3\xA4ss\\word");
  // Nothing without the right password, not even a camera name.
  for (const std::string& credentials :
       {std::string(), std::string("default:wrong"), std::string("admin:p\xC3\xA4ss\\word")}) {
    for (const char* path : {"/", "/slot/1.jpg", "/nothing"}) {
      const HttpAnswer answer = Get(path, credentials);
      EXPECT_EQ(answer.status, path == std::string("/nothing") ? 404 : 401)
          << path << " as " << credentials;
      EXPECT_EQ(answer.body.find("Webcam"), std::string::npos) << answer.body;
      EXPECT_NE(answer.contentType, "image/jpeg");
    }
  }

  const HttpAnswer page = Get("/", "default:p\xC3\xA4ss\\word");
  ASSERT_EQ(page.status, 200);
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_NE(page.body.find("/slot/" + std::to_string(slot) + ".jpg"), std::string::npos);
    const HttpAnswer picture =
        Get("/slot/" + std::to_string(slot) + ".jpg", "default:p\xC3\xA4ss\\word");
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/jpeg");
    EXPECT_TRUE(test::DecodeJpegOfSize(picture.body, 320, 240)) << "slot " << slot;
  }
  const auto status = test::RunOrvanectlOn(service_->port(), {"status"});
  EXPECT_NE(status.out.find("viewers: 1"), std::string::npos) << status.out;

  // No second listener may share the port, even one asking to share it.
  const int other = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof(yes));
  setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(viewerPort_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(bind(other, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(other);

  // A new password ends the session of the old one.
  SetPassword("second");
  EXPECT_EQ(Get("/slot/1.jpg", "default:p\xC3\xA4ss\\word").status, 401);
}

TEST_F(ViewerTest, OffLineClosesTheEndpointAndDropsViewersAcrossARestartUntilOnLine) {
  ASSERT_TRUE(service_->listening());
  SetPassword("right");
  // A viewer whose connection stays open between requests, as a browser's does.
  const std::string request = "GET /slot/1.jpg HTTP/1.1\r\nHost: camera\r\nAuthorization: Basic " +
                              Base64Encode("default:right") + "\r\n\r\n";
  test::RawTlsConnection viewer = test::RawTlsConnection::Open(viewerPort_);
  ASSERT_TRUE(viewer.ready());
  ASSERT_TRUE(viewer.Send(request));
  ASSERT_EQ(viewer.ReadAnswer().status, 200);
  ASSERT_NE(Status().find("viewers: 1"), std::string::npos);

  ASSERT_EQ(test::RunOrvanectlOn(service_->port(), {"send", "PO1"}).exitCode, 0);
  EXPECT_TRUE(viewer.Ended()) << "the open connection is dropped";
  const std::string offline = Status();
  EXPECT_NE(offline.find("offline: on"), std::string::npos) << offline;
  EXPECT_NE(offline.find("viewers: 0"), std::string::npos) << offline;
  EXPECT_TRUE(test::WaitFor([&] { return !test::CanConnect(viewerPort_); }));
  EXPECT_EQ(Get("/", "default:right").status, 0) << "new sign-ins are refused";
  EXPECT_TRUE(ReadSetting(svc::kOffline));

  // The next start of the service keeps the endpoint closed.
  service_.reset();
  service_ = std::make_unique<test::ServiceProcess>(test::FreePort());
  ASSERT_TRUE(service_->listening());
  EXPECT_NE(Status().find("offline: on"), std::string::npos);
  const auto closedAgain = [&] {
    const std::string log = Log(), line = "Viewer endpoint closed: offline mode";
    return log.find(line) != log.rfind(line);
  };
  ASSERT_TRUE(test::WaitFor(closedAgain)) << Log();
  EXPECT_FALSE(test::CanConnect(viewerPort_));

  // On line again: the viewer signs in anew and is counted from zero.
  ASSERT_EQ(test::RunOrvanectlOn(service_->port(), {"send", "PO0"}).exitCode, 0);
  EXPECT_FALSE(ReadSetting(svc::kOffline));
  const std::string online = Status();
  EXPECT_NE(online.find("offline: off"), std::string::npos) << online;
  EXPECT_NE(online.find("viewers: 0"), std::string::npos) << online;
  ASSERT_TRUE(test::WaitFor([&] { return Get("/slot/1.jpg", "default:right").status == 200; }));
  EXPECT_NE(Status().find("viewers: 1"), std::string::npos);
}

TEST_F(ViewerTest, WrongPasswordsLockTheAddressOutAndBadRequestsAreRefused) {
  ASSERT_TRUE(service_->listening());
  SetPassword("right");
  // A few wrong passwords cost nothing; then the address must wait, even with the right one.
  long last = 0;
  for (int i = 0; i < 20 && last != 429; ++i) last = Get("/", "default:guess").status;
  EXPECT_EQ(last, 429);
  const HttpAnswer locked = Get("/slot/1.jpg", "default:right");
  EXPECT_EQ(locked.status, 429);
  EXPECT_NE(locked.contentType, "image/jpeg");

  // Oversized headers are refused without an answer from the handlers; the panel's side goes on.
  EXPECT_NE(Get("/", "", "X-Padding: " + std::string(64 * 1024, 'a')).status, 200);
  EXPECT_EQ(test::RunOrvanectlOn(service_->port(), {"status"}).exitCode, 0);
}

TEST_F(ViewerTest, ClientsThatSendNothingAreDroppedAndOthersAreServedAfterThem) {
  ASSERT_TRUE(service_->listening());
  SetPassword("right");
  // More silent connections than the endpoint has workers.
  std::vector<test::LoopbackSocket> silent;
  for (int i = 0; i < 20; ++i) {
    silent.push_back(test::LoopbackSocket::Connect(viewerPort_));
    ASSERT_TRUE(silent.back().valid());
  }
  EXPECT_EQ(test::RunOrvanectlOn(service_->port(), {"status"}).exitCode, 0);
  for (auto& socket : silent) EXPECT_TRUE(socket.Dropped(2 * test::kDeadline));
  EXPECT_EQ(Get("/slot/2.jpg", "default:right").status, 200);
}

TEST_F(ViewerTest, AnOldDigestRecordStillSignsInAndIsConvertedToAHash) {
  // Records as services before the hash wrote them, with the MD5 digest of the password.
  const std::string oldSecret = "z8MJXEx8CX7067QVE82ZPzQQBQAVuoGztrq2VjJtjgzSDxZuzLAgRg==";
  const std::string oldEmpty = "NEXNUp59JGRsXY9yO0ij5oIzl5ZAV+JiBHdoNmodVfRWKr/coqmdrg==";
  service_.reset();
  ASSERT_EQ(WriteSetting(cfg::kAcc1, oldSecret), "");
  ASSERT_EQ(ViewerDigestFromRecord(oldSecret), ViewerPasswordDigest("secret"));
  service_ = std::make_unique<test::ServiceProcess>(test::FreePort());
  ASSERT_TRUE(service_->listening());

  ASSERT_TRUE(test::WaitFor([&] { return Get("/", "default:secret").status == 200; }));
  EXPECT_EQ(Get("/", "default:wrong").status, 401);
  const std::string hash = ReadSetting(kViewerPasswordHash);
  EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
  EXPECT_EQ(ViewerDigestFromRecord(ReadSetting(cfg::kAcc1)), ViewerPasswordMarker(hash));
  EXPECT_NE(ViewerDigestFromRecord(ReadSetting(cfg::kAcc1)), ViewerPasswordDigest("secret"));

  // An old record of the empty password closes the endpoint; the panel is asked for a password.
  service_.reset();
  ASSERT_EQ(WriteSetting(cfg::kAcc1, oldEmpty), "");
  ASSERT_EQ(DeleteSetting(kViewerPasswordHash.section, kViewerPasswordHash.key), "");
  service_ = std::make_unique<test::ServiceProcess>(test::FreePort());
  ASSERT_TRUE(service_->listening());
  ASSERT_TRUE(test::WaitFor([&] { return ReadSetting(cfg::kAcc1).empty(); }));
  EXPECT_FALSE(test::CanConnect(viewerPort_));
  EXPECT_EQ(Get("/", "default:").status, 0);
}

}  // namespace
}  // namespace orvane
