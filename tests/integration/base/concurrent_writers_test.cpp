#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/profile_file.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

extern char** environ;

namespace orvane {
namespace {

constexpr const char* kWriterVariable = "ORVANE_TEST_PROFILE_WRITER";

std::string KeyName(const std::string& prefix, int i) {
  return prefix + "_" + std::to_string(i);
}
std::string ValueOf(const std::string& prefix, int i) {
  return "value of " + KeyName(prefix, i);
}

// When started as a writer ("<file>|<prefix>|<count>" in the variable), this program writes its
// keys and ends before any test runs.
struct WriterMode {
  WriterMode() {
    const char* job = getenv(kWriterVariable);
    if (!job) return;
    std::string s(job);
    size_t a = s.find('|'), b = s.rfind('|');
    std::string path = s.substr(0, a), prefix = s.substr(a + 1, b - a - 1);
    int count = std::atoi(s.c_str() + b + 1);
    for (int i = 0; i < count; ++i) {
      // Spread the keys over sections that both writers share.
      std::string section = "Section" + std::to_string(i % 3);
      if (!ProfileWrite(path, section, KeyName(prefix, i), ValueOf(prefix, i)).empty()) _exit(2);
    }
    _exit(0);
  }
} writerMode;

pid_t StartWriter(const std::string& path, const std::string& prefix, int count) {
  // Appended piece by piece: GCC 12 takes the chained operator+ for an overflow at -O2.
  std::string var(kWriterVariable);
  var.append("=").append(path).append("|").append(prefix).append("|").append(std::to_string(count));
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(var.data());
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Section(int i) {
  return "Section" + std::to_string(i % 3);
}

TEST(ConcurrentWriters, TwoProcessesLoseNoKey) {
  test::TempDir dir;
  std::string path = (dir / "orvane_server.ini").string();
  constexpr int kKeys = 2000;
  pid_t first = StartWriter(path, "first", kKeys);
  pid_t second = StartWriter(path, "second", kKeys);
  ASSERT_EQ(WaitExit(first), 0);
  ASSERT_EQ(WaitExit(second), 0);
  for (const char* prefix : {"first", "second"}) {
    for (int i = 0; i < kKeys; ++i)
      ASSERT_EQ(ProfileRead(path, Section(i), KeyName(prefix, i)), ValueOf(prefix, i))
          << prefix << " " << i;
  }
}

TEST(ConcurrentWriters, KilledWriterLeavesAWholeFile) {
  test::TempDir dir;
  std::string path = (dir / "orvane_server.ini").string();
  pid_t writer = StartWriter(path, "k", 1000000);
  // Let it get well into its writes before killing it.
  test::WaitFor([&] { return ProfileRead(path, Section(200), KeyName("k", 200)); },
                4 * test::kDeadline);
  kill(writer, SIGKILL);
  ASSERT_EQ(WaitExit(writer), 128 + SIGKILL);

  // The file holds exactly the keys 0..n-1 written before the kill, each line whole.
  std::string content = dir.read("orvane_server.ini");
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.back(), '\n');
  int n = 0;
  for (int s = 0; s < 3; ++s) {
    ProfileEntries entries = ProfileSectionEntries(path, "Section" + std::to_string(s));
    for (const auto& [key, value] : entries) {
      int i = std::atoi(key.c_str() + 2);
      EXPECT_EQ(key, KeyName("k", i));
      EXPECT_EQ(value, ValueOf("k", i));
    }
    n += static_cast<int>(entries.size());
  }
  ASSERT_GT(n, 200);
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(ProfileRead(path, Section(i), KeyName("k", i)), ValueOf("k", i));

  // The dead writer's lock is gone: the next write goes through and clears what it left behind.
  EXPECT_EQ(ProfileWrite(path, "After", "x", "1"), "");
  EXPECT_EQ(ProfileRead(path, "After", "x"), "1");
  dir.write("orvane_server.ini.tmpAbC123", "left by a dead writer");
  EXPECT_EQ(ProfileWrite(path, "After", "x", "2"), "");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"orvane_server.ini", "orvane_server.ini.lock"}));
}

}  // namespace
}  // namespace orvane
