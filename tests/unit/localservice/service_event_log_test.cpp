#include "service_event_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace orvane {
namespace {

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The log is private when new; the log that replaces a full one keeps the full one's mode, so an
// administrator's choice survives the move aside.
TEST(ServiceEventLog, NewLogIsPrivateAndTheNextLogKeepsTheMode) {
  test::TempDir dir;
  const auto path = dir / "orvane_server.log";
  ServiceEventLog log(path.string());
  log.Write("first");
  EXPECT_EQ(ModeOf(path), 0600u);

  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(truncate(path.c_str(), ServiceEventLog::kMaxFileSize + 1), 0);
  log.Write("after the move");
  EXPECT_EQ(std::filesystem::file_size(dir / "orvane_server.log.old"),
            ServiceEventLog::kMaxFileSize + 1);
  EXPECT_NE(dir.read("orvane_server.log").find("after the move\n"), std::string::npos);
  EXPECT_EQ(ModeOf(path), 0640u);
}

}  // namespace
}  // namespace orvane
