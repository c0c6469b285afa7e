#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/helper_window.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// A script that reports where and how it was started, into report.txt beside itself.
void WriteReporter(const test::TempDir& dir) {
  dir.write("bin/report.sh",
            "#!/bin/sh\n"
            "out=$(readlink /proc/$$/fd/1)\n"
            "{ pwd; readlink /proc/$$/fd/0; echo \"$out\"; readlink /proc/$$/fd/2;\n"
            "  cut -d' ' -f6 /proc/$$/stat; echo $$; echo \"$1|$2\"; } > report.tmp\n"
            "mv report.tmp report.txt\n");
  chmod((dir / "bin/report.sh").c_str(), 0755);
}

TEST(ProcessTest, HiddenLaunchDetachesFromUsAndRunsInTheProgramFolder) {
  test::TempDir dir;
  WriteReporter(dir);
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(ChildProcess::Launch((dir / "bin/report.sh").string(), {"a b", ""},
                                   LaunchMode::kHidden, child, error))
      << error;
  ASSERT_TRUE(child.WaitForExit(15000));
  EXPECT_TRUE(WIFEXITED(child.status()) && WEXITSTATUS(child.status()) == 0);
  std::string pid = std::to_string(child.pid());
  EXPECT_EQ(dir.read("bin/report.txt"), (dir / "bin").string() +
                                            "\n/dev/null\n/dev/null\n/dev/null\n" + pid + "\n" +
                                            pid + "\na b|\n");
}

TEST(ProcessTest, FailedLaunchReportsTheReason) {
  test::TempDir dir;
  dir.write("not_executable", "#!/bin/sh\n");
  ChildProcess child;
  std::string error;
  EXPECT_FALSE(
      ChildProcess::Launch((dir / "missing").string(), {}, LaunchMode::kHidden, child, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(ChildProcess::Launch((dir / "not_executable").string(), {}, LaunchMode::kHidden,
                                    child, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(child.valid());
  EXPECT_FALSE(child.Terminate());
}

TEST(ProcessTest, TerminateKillsAndReapsAndToleratesAnEndedChild) {
  test::IsolatedEnvironment env;
  ChildProcess child = test::StartTestWindow("Victim");
  ASSERT_TRUE(child.valid());
  EXPECT_TRUE(child.IsRunning());
  EXPECT_FALSE(child.WaitForExit(50));
  ASSERT_TRUE(child.Terminate());
  EXPECT_FALSE(child.IsRunning());
  EXPECT_TRUE(child.reaped());
  EXPECT_TRUE(WIFSIGNALED(child.status()) && WTERMSIG(child.status()) == SIGKILL);
  EXPECT_FALSE(ProcessExists(child.pid()));
  EXPECT_TRUE(child.Terminate()) << "an ended child counts as terminated";
}

TEST(ProcessTest, ExecutablePathIsThisProgram) {
  std::string path = ExecutablePath();
  EXPECT_TRUE(path.ends_with("/unit_platform")) << path;
}

}  // namespace
}  // namespace orvane
