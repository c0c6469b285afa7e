/*
 * Runs orvanectl's camera-test subcommand against local camera doubles and checks each run's exit
 * code and printed verdicts. There is an HTTP double, and an RTSP one only when
 * RtspCameraDouble::Available() says so. Each test walks a table of cases: it puts "camera-test"
 * in front of the case's arguments, runs the tool through RunOrvanectl, then checks the exit code.
 * It also checks that every expected line occurs somewhere in standard output. The RTSP test
 * further checks that no output carries the password or an '@'.
 */
#include <gtest/gtest.h>

#include "base/settings.h"
#include "support/ip_camera_double.h"
#include "support/loopback_socket.h"
#include "support/orvanectl_runner.h"
#include "support/rtsp_camera_double.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// camera-test says at which layer a camera fails, address by address, and exits 0 only when a
// picture was found.
TEST(OrvanectlCameraTest, PrintsOneVerdictPerLayerAndFailsWithTheCamera) {
  test::IsolatedEnvironment env;
  test::IpCameraDouble camera({"--auth", "digest", "--user", "admin", "--password", "pw"});
  // The port comes from FreePort and nothing is started on it, so the case using this address
  // expects "TCP connected: no" and exit code 3.
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::FreePort());
  // Each case holds the arguments that follow "camera-test", the expected exit code, and lines
  // that must each appear in standard output; an empty line list, as in the no-argument case,
  // checks only the exit code.
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> lines;
  } cases[] = {
      {{camera.base(), "--user", "admin", "--password", "pw", "--path", "missing.jpg", "--path",
        "snapshot.jpg"},
       0,
       {camera.base() + "/missing.jpg\n", "  HTTP status: 404\n", camera.base() + "/snapshot.jpg\n",
        "  address resolved: yes\n", "  TCP connected: yes\n", "  HTTP status: 200 (image/jpeg)\n",
        "  authentication: sent\n", "  picture decoded: 640 x 480\n",
        "result: 300 ip_error_ok (path snapshot.jpg)\n"}},
      {{camera.base() + "/video.mjpg", "--user", "admin", "--password", "pw"},
       0,
       {"  picture decoded: 640 x 480 (MJPEG stream)\n", "result: 0 ip_error_ok\n"}},
      {{camera.base() + "/snapshot.jpg", "--user", "admin", "--password", "wrong"},
       3,
       {"  HTTP status: 401 (text/html)\n", "  authentication: refused\n",
        "result: 3 ip_error_authneeded\n"}},
      {{closed}, 3, {"  TCP connected: no\n", "result: 1 ip_error_urlnotexists\n"}},
      {{}, 1, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"camera-test"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = test::RunOrvanectl(arguments);
    // Attaches everything the tool printed to any failure reported below, so a wrong verdict shows
    // the whole run.
    SCOPED_TRACE(result.out + result.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Each line is looked up on its own with find, so the order of the lines and any extra output
    // are not checked.
    for (const std::string& line : c.lines) EXPECT_NE(result.out.find(line), std::string::npos);
  }
}

// For an rtsp address the layers are the RTSP status, the login, the stream and its first key
// frame; the login never shows in what is printed.
TEST(OrvanectlCameraTest, PrintsTheRtspLayers) {
  // Without the RTSP double the test is skipped, and kMissing is given as the reason.
  if (!test::RtspCameraDouble::Available()) GTEST_SKIP() << test::RtspCameraDouble::kMissing;
  test::IsolatedEnvironment env;
  test::RtspCameraDouble camera(
      {"--size", "640x360", "--auth", "digest", "--user", "admin", "--password", "pw"});
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> lines;
  } cases[] = {
      {{camera.base(), "--user", "admin", "--password", "pw", "--path", "nothere", "--path",
        "stream1"},
       0,
       {camera.url("nothere") + "\n", "  RTSP status: 404\n", camera.url("stream1") + "\n",
        "  address resolved: yes\n", "  TCP connected: yes\n", "  RTSP status: 200\n",
        "  authentication: accepted\n", "  stream: H.264 640x360 15/s\n",
        "  first key frame decoded: 640 x 360\n",
        "result: 300 ip_error_ok (path stream1) (H.264 640x360 15/s)\n"}},
      {{camera.url("h265"), "--user", "admin", "--password", "pw", "--udp"},
       0,
       {"  stream: H.265 640x360 15/s\n", "result: 0 ip_error_ok (H.265 640x360 15/s)\n"}},
      {{camera.url("stream1"), "--user", "admin", "--password", "wrong"},
       3,
       {"  RTSP status: 401\n", "  authentication: refused\n",
        "result: 3 ip_error_authneeded (the login was refused (RTSP 401))\n"}},
      {{camera.url("audio"), "--user", "admin", "--password", "pw"},
       3,
       {"  stream: no video\n", "result: 2 ip_error_urlnotcorrect (the stream holds no video)\n"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"camera-test"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = test::RunOrvanectl(arguments);
    SCOPED_TRACE(result.out + result.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
    for (const std::string& line : c.lines) EXPECT_NE(result.out.find(line), std::string::npos);
    // The login was passed with "--password pw", so finding "pw" anywhere in standard output means
    // the password was printed.
    EXPECT_EQ(result.out.find("pw"), std::string::npos);
    // An '@' would show an address printed with user details in front of the host.
    EXPECT_EQ(result.out.find('@'), std::string::npos);
  }
}

}  // namespace
}  // namespace orvane
