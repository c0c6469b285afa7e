#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/blocked_thread.h"
#include "support/helper_window.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(NamedMutexTest, ExcludesOtherHoldersUntilReleased) {
  test::IsolatedEnvironment env;
  NamedMutex a("cp_mutex");
  NamedMutex b("cp_mutex");
  NamedMutex other("wait4restart_mutex");

  ASSERT_TRUE(a.TryAcquire());
  EXPECT_FALSE(b.TryAcquire());
  EXPECT_TRUE(b.error().empty()) << "held elsewhere is not an error: " << b.error();
  EXPECT_TRUE(other.TryAcquire()) << "different names are different mutexes";
  EXPECT_FALSE(b.Acquire(50ms));

  a.Release();
  EXPECT_TRUE(b.TryAcquire());
}

TEST(NamedMutexTest, BlockingAcquireWaitsUntilTheHolderReleases) {
  test::IsolatedEnvironment env;
  NamedMutex holder("restart");
  ASSERT_TRUE(holder.TryAcquire());
  NamedMutex waiter("restart");
  std::atomic<pid_t> waiterThread{0};
  std::atomic<bool> acquired{false};
  std::thread waiting([&] {
    waiterThread = test::CurrentThreadId();
    acquired = waiter.Acquire(std::chrono::milliseconds(-1));
  });
  // The waiter must be asleep in Acquire, not merely not yet started.
  EXPECT_TRUE(test::WaitFor([&] { return waiterThread != 0; }) &&
              test::WaitUntilBlocked(waiterThread));
  EXPECT_FALSE(acquired) << "Acquire returned while the mutex was held";
  holder.Release();
  waiting.join();
  EXPECT_TRUE(acquired);
}

TEST(NamedMutexTest, DeathOfTheHoldingProcessFreesIt) {
  test::IsolatedEnvironment env;
  ChildProcess holder = test::StartTestWindow("MutexHolder", {"--mutex", "cp_mutex"});
  ASSERT_TRUE(holder.valid());
  NamedMutex m("cp_mutex");
  EXPECT_FALSE(m.TryAcquire());
  ASSERT_TRUE(holder.Terminate());
  EXPECT_TRUE(m.Acquire(10s));
}

TEST(NamedMutexTest, NamesCannotLeaveTheLockFolder) {
  test::IsolatedEnvironment env;
  NamedMutex m("../../escape/x");
  ASSERT_TRUE(m.TryAcquire()) << m.error();
  auto locks = env.runtime().path() / "orvane-locks";
  EXPECT_TRUE(std::filesystem::exists(locks / "______escape_x.lock"));
  EXPECT_FALSE(std::filesystem::exists(env.runtime().path().parent_path() / "escape"));
}

TEST(NamedMutexTest, RefusesALockFolderOpenToOthers) {
  // Another user able to write the lock folder could hold our locks or swap the files.
  test::IsolatedEnvironment env;
  auto locks = env.runtime().path() / "orvane-locks";
  ASSERT_EQ(mkdir(locks.c_str(), 0700), 0);
  chmod(locks.c_str(), 0777);
  NamedMutex m("x");
  EXPECT_FALSE(m.TryAcquire());
  EXPECT_NE(m.error().find("not a private folder"), std::string::npos) << m.error();
  chmod(locks.c_str(), 0700);
  EXPECT_TRUE(m.TryAcquire()) << m.error();
}

}  // namespace
}  // namespace orvane
