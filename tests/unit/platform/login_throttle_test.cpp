#include "platform/login_throttle.h"

#include <gtest/gtest.h>

#include "support/manual_clock.h"

namespace orvane {
namespace {

using std::chrono::seconds;

TEST(LoginThrottle, WaitDoublesAfterTheFreeFailuresUpToFiveMinutes) {
  test::ManualClock clock;
  LoginThrottle throttle(clock);
  const std::pair<int, int> waits[] = {{1, 0},   {5, 0},    {6, 1},    {7, 2},
                                       {10, 16}, {14, 256}, {15, 300}, {40, 300}};
  int failures = 0;
  for (auto [count, wait] : waits) {
    SCOPED_TRACE(count);
    while (failures < count) {
      clock.Advance(seconds(300));
      ASSERT_EQ(throttle.Admit("a"), seconds(0));
      failures = throttle.Failed("a");
    }
    EXPECT_EQ(throttle.Admit("a"), seconds(wait));
    EXPECT_EQ(throttle.Admit("b"), seconds(0));
  }
  // Forgotten after a quiet quarter of an hour.
  clock.Advance(LoginThrottle::kForgetAfter + seconds(1));
  EXPECT_EQ(throttle.Admit("a"), seconds(0));
  EXPECT_EQ(throttle.Failed("a"), 1);
}

TEST(LoginThrottle, ParallelChecksPastTheFreeFailuresGoOneAtATime) {
  test::ManualClock clock;
  LoginThrottle throttle(clock);
  for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) throttle.Failed("a");
  EXPECT_EQ(throttle.Admit("a"), seconds(0));
  // A second request arriving while the first is still being checked waits.
  EXPECT_EQ(throttle.Admit("a"), seconds(1));
  // The first one succeeds: the next may follow at once.
  throttle.Succeeded("a");
  EXPECT_EQ(throttle.Admit("a"), seconds(0));
}

}  // namespace
}  // namespace orvane
