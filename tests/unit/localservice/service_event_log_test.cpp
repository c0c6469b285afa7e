#include "service_event_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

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

// The data folder is shared by its group: a member may put anything at the log's name. It is never
// written to (the file a link points at stays as it was) but moved aside, and a new log begins
// with why; a line never splits, whatever a settings key or a network peer put into it.
TEST(ServiceEventLog, WhatOthersPutAtTheLogsNameIsMovedAsideAndNeverWrittenTo) {
  using Plant = std::function<int(const char* target, const char* at)>;
  struct Case {
    const char* what;
    Plant plant;
    const char* reason;
  } cases[] = {
      {"link", [](const char* target, const char* at) { return symlink(target, at); },
       "is a symbolic link"},
      {"second name", [](const char* target, const char* at) { return link(target, at); },
       "has 2 links"},
      {"FIFO", [](const char*, const char* at) { return mkfifo(at, 0666); },
       "is not a regular file"},
      {"folder", [](const char*, const char* at) { return mkdir(at, 0777); }, "directory"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("home/.bashrc", "# shell start\n");
    const auto target = dir / "home" / ".bashrc";
    const auto path = dir / "orvane_server.log";
    ASSERT_EQ(c.plant(target.c_str(), path.c_str()), 0) << c.what;
    struct stat planted {};
    ASSERT_EQ(lstat(path.c_str(), &planted), 0);

    ServiceEventLog log(path.string());
    log.Write("Schedule item refused: [SchedulerItems] key ;id>~/pwned;#\r\nforged line");
    EXPECT_EQ(dir.read("home/.bashrc"), "# shell start\n") << c.what;
    struct stat aside {};
    ASSERT_EQ(lstat((path.string() + ".refused").c_str(), &aside), 0) << c.what;
    EXPECT_EQ(aside.st_ino, planted.st_ino) << c.what;
    const std::string text = dir.read("orvane_server.log");
    const size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos) << c.what << ": " << text;
    EXPECT_NE(text.substr(0, first).find("The log " + path.string() + ": "), std::string::npos)
        << text;
    EXPECT_NE(text.substr(0, first).find(c.reason), std::string::npos) << c.what << ": " << text;
    EXPECT_TRUE(
        text.ends_with(" Schedule item refused: [SchedulerItems] key ;id>~/pwned;#  "
                       "forged line\n"))
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_EQ(ModeOf(path), 0600u) << c.what;
  }
}

}  // namespace
}  // namespace orvane
