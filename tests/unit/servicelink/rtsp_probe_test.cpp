#include "servicelink/rtsp_probe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "servicelink/camera_test_reply.h"
#include "support/loopback_socket.h"
#include "support/rtsp_camera_double.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace camera_test;

TEST(RtspAddress, LoginOnlyInTheAddressForFfmpegAndPortsByScheme) {
  const CameraLogin login{true, "ad min", "p@ss:w/rd%"};
  EXPECT_EQ(RtspAddressWithLogin("rtsp://10.0.0.5:8554/live/ch1?x=1", login),
            "rtsp://ad%20min:p%40ss%3Aw%2Frd%25@10.0.0.5:8554/live/ch1?x=1");
  // A login in the address itself gives way to the record's, and never survives for the log.
  EXPECT_EQ(RtspAddressWithLogin("rtsp://old:pw@cam/s", login),
            "rtsp://ad%20min:p%40ss%3Aw%2Frd%25@cam/s");
  EXPECT_EQ(RtspAddressWithLogin("rtsp://old:pw@cam/s", CameraLogin{}), "rtsp://cam/s");
  EXPECT_EQ(RtspAddressWithoutLogin("rtsp://u:p@w@cam:554/a@b"), "rtsp://cam:554/a@b");

  const struct {
    std::string url;
    bool ok;
    std::string host;
    int port;
  } cases[] = {
      {"rtsp://cam.local/stream1", true, "cam.local", 554},
      {"RTSPS://10.0.0.5", true, "10.0.0.5", 322},
      {"rtsp://u:p@10.0.0.5:8554/x", true, "10.0.0.5", 8554},
      {"rtsp://[fe80::1]:10554/x", true, "fe80::1", 10554},
      {"rtsp://[fe80::1]/x", true, "fe80::1", 554},
      {"rtsp://cam:99999/x", false, "", 0},
      {"rtsp://cam:5a4/x", false, "", 0},
      {"rtsp:///x", false, "", 0},
      {"cam/x", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string host;
    int port = 0;
    EXPECT_EQ(RtspHostPort(c.url, host, port), c.ok);
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

// A loopback listener that accepts connections and never says a word; counts what it accepted.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(fd_, 8), 0);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (int peer; (peer = accept(fd_, nullptr, nullptr)) >= 0;) {
        peers_.push_back(peer);
        ++accepted_;
      }
    });
  }
  ~SilentListener() {
    shutdown(fd_, SHUT_RDWR);  // ends the accept
    thread_.join();
    for (const int peer : peers_) close(peer);
    close(fd_);
  }
  std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(port_) + "/stream1"; }
  int accepted() const { return accepted_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::vector<int> peers_;
  std::thread thread_;
};

// Mean blue minus mean red of a blue-green-red picture: the double's scene is bluish.
int Blueness(const std::string& bgr) {
  long blue = 0, red = 0;
  for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
    blue += static_cast<uint8_t>(bgr[i]);
    red += static_cast<uint8_t>(bgr[i + 2]);
  }
  return bgr.empty() ? 0 : static_cast<int>((blue - red) / static_cast<long>(bgr.size() / 3));
}

class RtspProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::RtspCameraDouble::Available()) GTEST_SKIP() << test::RtspCameraDouble::kMissing;
  }
};

// Each layer's failure gives its own result code, and a stream found names its codec, size and
// rate and gives the picture of its first key frame.
TEST_F(RtspProbeTest, ClassifiesEachOutcomeByTheLayerThatDecidedIt) {
  test::RtspCameraDouble open({"--size", "640x360"});
  test::RtspCameraDouble basic({"--user", "admin", "--password", "s3cret"});
  test::RtspCameraDouble digest(
      {"--user", "ad min", "--password", "p@ss:w/rd", "--auth", "digest"});
  SilentListener silent;
  const std::string closed = "rtsp://127.0.0.1:" + std::to_string(test::FreePort()) + "/stream1";
  const CameraLogin none;
  const CameraLogin basicLogin{true, "admin", "s3cret"};
  const CameraLogin digestLogin{true, "ad min", "p@ss:w/rd"};

  const struct {
    const char* what;
    std::string url;
    CameraLogin login;
    int code;
    std::string text;  // of a stream found
    int rtspStatus;
  } cases[] = {
      {"H.264", open.url("stream1"), none, kOk, "H.264 640x360 15/s", 200},
      {"H.265", open.url("h265"), none, kOk, "H.265 640x360 15/s", 200},
      {"MJPEG", open.url("mjpeg"), none, kOk, "MJPEG 320x240 15/s", 200},
      {"Basic login", basic.url("stream2"), basicLogin, kOk, "H.264 320x240 15/s", 200},
      {"Digest login, characters to encode", digest.url("stream2"), digestLogin, kOk,
       "H.264 320x240 15/s", 200},
      {"Basic, wrong password",
       basic.url("stream2"),
       {true, "admin", "wrong"},
       kAuthNeeded,
       "",
       401},
      {"Digest, wrong password",
       digest.url("stream2"),
       {true, "ad min", "p@ss"},
       kAuthNeeded,
       "",
       401},
      {"no login for a camera that wants one", basic.url("stream2"), none, kAuthNeeded, "", 401},
      {"unknown path", open.url("nothere"), none, kNoPicture, "", 404},
      {"sound only", open.url("audio"), none, kNoPicture, "", 200},
      {"no key frame", open.url("nokey"), none, kTimeout, "H.264 320x240 15/s", 200},
      {"closed port", closed, none, kNoSuchAddress, "", 0},
      {"never answers", silent.url(), none, kTimeout, "", 0},
      {"spaces in the address", open.url("stream 1"), none, kNoPicture, "", 0},
      {"not rtsp", "http://127.0.0.1:" + std::to_string(open.port()) + "/", none, kNoPicture, "",
       0},
  };
  RtspOptions options;
  options.connect = 1500ms;
  options.firstPicture = 4s;
  const std::atomic<bool> cancel{false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    options.login = c.login;
    const RtspProbe probe = ProbeRtspCamera(c.url, options, cancel);
    EXPECT_EQ(probe.code, c.code) << probe.error;
    EXPECT_EQ(probe.rtspStatus, c.rtspStatus);
    EXPECT_EQ(probe.text, c.text);
    EXPECT_EQ(probe.url.find('@'), std::string::npos) << probe.url;
    EXPECT_EQ(probe.keyFrameDecoded, c.code == kOk);
    if (c.code == kOk) {
      ASSERT_EQ(probe.bgr.size(), kPictureBytes);
      EXPECT_GT(Blueness(probe.bgr), 20);
    } else {
      EXPECT_TRUE(probe.bgr.empty());
      EXPECT_FALSE(probe.error.empty());
    }
  }
}

// The camera test over candidate paths stops at the first stream that gives a picture and names
// its path; a camera that cannot be reached ends it at once.
TEST_F(RtspProbeTest, CameraTestTriesThePathsInOrder) {
  test::RtspCameraDouble camera({"--size", "640x360"});
  const std::string closed = "rtsp://127.0.0.1:" + std::to_string(test::FreePort());
  const std::atomic<bool> cancel{false};
  RtspOptions options;
  options.firstPicture = 4s;
  std::vector<int> progress;
  auto onProgress = [&](int permille) { progress.push_back(permille); };

  RtspTestOutcome outcome = RunRtspCameraTest(
      camera.base(), {"nothere", "audio", "stream2", "stream1"}, options, cancel, onProgress);
  EXPECT_EQ(outcome.code, kOkWithPath);
  EXPECT_EQ(outcome.path, "stream2");
  EXPECT_EQ(outcome.text, "H.264 320x240 15/s");
  EXPECT_EQ(outcome.bgr.size(), kPictureBytes);
  EXPECT_EQ(outcome.probes.size(), 4u);
  EXPECT_EQ(progress, (std::vector<int>{0, 200, 400, 600}));

  outcome = RunRtspCameraTest(camera.url("stream1"), {}, options, cancel, nullptr);
  EXPECT_EQ(outcome.code, kOk);
  EXPECT_EQ(outcome.text, "H.264 640x360 15/s");

  // Only failures: the most telling one (no key frame beats no stream there).
  outcome =
      RunRtspCameraTest(camera.base(), {"nothere", "nokey", "audio"}, options, cancel, nullptr);
  EXPECT_EQ(outcome.code, kTimeout);
  EXPECT_EQ(outcome.text, "H.264 320x240 15/s: no key frame within 4 s");

  outcome = RunRtspCameraTest(closed, {"stream1", "stream2"}, options, cancel, nullptr);
  EXPECT_EQ(outcome.code, kNoSuchAddress);
  EXPECT_EQ(outcome.probes.size(), 1u);
}

// A cancel ends a probe within a moment, even while FFmpeg waits for an RTSP answer.
TEST_F(RtspProbeTest, CancelEndsTheWaitForAnAnswerAtOnce) {
  SilentListener silent;
  RtspOptions slow;
  slow.connect = 30s;
  slow.read = 30s;
  std::atomic<bool> cancel{false};
  RtspProbe probe;
  std::thread worker([&] { probe = ProbeRtspCamera(silent.url(), slow, cancel); });
  // The layer check's connection, then FFmpeg's, which waits for its answer.
  const bool waiting = test::WaitFor([&] { return silent.accepted() >= 2; });
  const auto cancelled = std::chrono::steady_clock::now();
  cancel = true;
  worker.join();
  const auto took = std::chrono::steady_clock::now() - cancelled;
  ASSERT_TRUE(waiting);
  EXPECT_EQ(probe.code, kCancelled);
  EXPECT_TRUE(probe.connected);
  EXPECT_LT(took, 300ms);
}

}  // namespace
}  // namespace orvane
