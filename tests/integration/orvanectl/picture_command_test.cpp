#include <gtest/gtest.h>
#include <sys/wait.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "preview/picture_canvas.h"
#include "support/picture_stream.h"
#include "support/temp_dir.h"
#include "support/test_peer.h"

namespace orvane {
namespace {

struct CtlResult {
  int exitCode = -1;
  std::string err;
};

CtlResult RunPictureCommand(uint16_t port, const std::string& args, const test::TempDir& dir) {
  const std::string command = std::string("'") + ORVANE_BINARY_DIR + "/bin/orvanectl' --port " +
                              std::to_string(port) + " picture " + args + " >/dev/null 2>'" +
                              (dir / "err").string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("err")};
}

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
  test::TestPeer peer([&](const ServiceRequest& r) -> ServiceReply {
    std::lock_guard guard(lock);
    if (r.command == "PS") return {0, "PS 0000000000000", {}};
    if (r.command.starts_with("S ")) {
      startCommand = r.command;
      live = true;
    }
    if (!live || !r.command.empty() || r.type == 200) return {0, "", {}};
    return ++parts % 2 ? ServiceReply{1, first, {}} : ServiceReply{4, second, {}};
  });
  ASSERT_TRUE(peer.started());

  test::TempDir dir;
  CtlResult result =
      RunPictureCommand(peer.port(), "--slot 3 -o '" + (dir / "shot.jpg").string() + "'", dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  {
    std::lock_guard guard(lock);
    EXPECT_EQ(startCommand, "S 0 0 320 240 320 240 3");
  }

  // The saved picture is the four tiles composed in place.
  const std::string saved = dir.read("shot.jpg");
  tjhandle tj = tjInitDecompress();
  int width = 0, height = 0, sub = 0, space = 0;
  ASSERT_EQ(tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(saved.data()),
                                saved.size(), &width, &height, &sub, &space),
            0);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  std::vector<uint8_t> rgb(320 * 240 * 3);
  ASSERT_EQ(tjDecompress2(tj, reinterpret_cast<const unsigned char*>(saved.data()), saved.size(),
                          rgb.data(), 320, 320 * 3, 240, TJPF_RGB, 0),
            0);
  tjDestroy(tj);
  PictureCanvas expected;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(expected.DrawTile(test::MakeJpeg(160, 120, 7 + i), i % 2 * 160, i / 2 * 120));
  }
  double difference = 0;
  for (size_t i = 0; i < rgb.size(); ++i)
    difference += std::abs(int(rgb[i]) - int(expected.Rgb()[i]));
  EXPECT_LT(difference / double(rgb.size()), 12.0) << "mean difference per channel";
}

TEST(PictureCommandTest, ReportsAMissingServiceAndBadArguments) {
  test::IsolatedEnvironment env;
  test::TempDir dir;
  uint16_t port;
  {
    test::TestPeer gone;
    port = gone.port();
  }
  EXPECT_EQ(RunPictureCommand(port, "-o '" + (dir / "x.jpg").string() + "'", dir).exitCode, 2);
  EXPECT_EQ(RunPictureCommand(port, "--slot 5 -o x.jpg", dir).exitCode, 1);
  EXPECT_EQ(RunPictureCommand(port, "--slot 1", dir).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.jpg"));
}

}  // namespace
}  // namespace orvane
