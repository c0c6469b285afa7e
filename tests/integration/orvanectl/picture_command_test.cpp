/*
 * Checks that orvanectl's picture command saves one composed JPEG of the requested slot, and that
 * bad runs exit without writing a file. The TestPeer plays the service. Once it sees a start
 * command it answers empty requests in turn with the header and two tiles as type 1, then the
 * other two tiles as type 4. The saved file is decoded and compared with a canvas holding the same
 * four tiles in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "preview/picture_canvas.h"
#include "support/jpeg_decode.h"
#include "support/loopback_socket.h"
#include "support/orvanectl_runner.h"
#include "support/picture_stream.h"
#include "support/temp_dir.h"
#include "support/test_peer.h"

namespace orvane {
namespace {

TEST(PictureCommandTest, SavesOneComposedPictureOfTheSlot) {
  test::IsolatedEnvironment env;
  // The picture comes in two parts: the header and two tiles, then the other two tiles.
  const auto records = test::QuadPictureRecords(7);
  const std::string first = records[0] + records[1] + records[2];
  const std::string second = records[3] + records[4];
  std::mutex lock;
  std::string startCommand;
  bool live = false;
  int parts = 0;
  // The handler runs on the peer's connection threads, so startCommand, live and parts are shared
  // with the test under lock.
  test::TestPeer peer([&](const ServiceRequest& r) -> ServiceReply {
    std::lock_guard guard(lock);
    if (r.command == "PS") return {0, "PS 0000000000000", {}};
    if (r.command.starts_with("S ")) {
      startCommand = r.command;
      live = true;
    }
    // Before the start command, and for any non-empty or type-200 request, the peer gives an empty
    // type-0 reply.
    if (!live || !r.command.empty() || r.type == 200) return {0, "", {}};
    // Odd counts get the first part and even counts the second. For example, request 1 gets type 1
    // and request 2 gets type 4, which completes one picture.
    return ++parts % 2 ? ServiceReply{1, first, {}} : ServiceReply{4, second, {}};
  });
  ASSERT_TRUE(peer.started());

  test::TempDir dir;
  const test::OrvanectlResult result = test::RunOrvanectlOn(
      peer.port(), {"picture", "--slot", "3", "-o", (dir / "shot.jpg").string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  {
    std::lock_guard guard(lock);
    EXPECT_EQ(startCommand, "S 0 0 320 240 320 240 3");
  }

  // The saved picture is the four tiles composed in place.
  const auto saved = test::DecodeJpegFile(dir / "shot.jpg");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 320);
  EXPECT_EQ(saved->height, 240);
  PictureCanvas expected;
  for (int i = 0; i < 4; ++i) {
    // Tile i goes to x = i % 2 * 160, y = i / 2 * 120, e.g. i = 3 lands at (160, 120); the seeds
    // run 7 to 10, starting from the 7 given to QuadPictureRecords.
    ASSERT_TRUE(expected.DrawTile(test::MakeJpeg(160, 120, 7 + i), i % 2 * 160, i / 2 * 120));
  }
  ASSERT_EQ(saved->rgb.size(), expected.Rgb().size());
  // JPEG is lossy, so the saved picture is compared by mean difference rather than byte for byte.
  EXPECT_LT(test::MeanDifference(saved->rgb, expected.Rgb()), 12.0)
      << "mean difference per channel";
}

TEST(PictureCommandTest, ReportsAMissingServiceAndBadArguments) {
  test::IsolatedEnvironment env;
  test::TempDir dir;
  const uint16_t port = test::FreePort();  // nobody listens there
  const std::string file = (dir / "x.jpg").string();
  // A valid request with no listener exits with 2.
  EXPECT_EQ(test::RunOrvanectlOn(port, {"picture", "-o", file}).exitCode, 2);
  // Slot 5 and a missing -o are both argument errors and exit with 1.
  EXPECT_EQ(test::RunOrvanectlOn(port, {"picture", "--slot", "5", "-o", file}).exitCode, 1);
  EXPECT_EQ(test::RunOrvanectlOn(port, {"picture", "--slot", "1"}).exitCode, 1);
  // None of these runs may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.jpg"));
}

}  // namespace
}  // namespace orvane
