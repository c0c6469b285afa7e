#include "platform/login_throttle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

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
      LoginThrottle::Check check = throttle.Admit("a");
      ASSERT_TRUE(check.admitted());
      failures = check.Failed();
    }
    EXPECT_EQ(throttle.Admit("a").wait(), seconds(wait));
    EXPECT_TRUE(throttle.Admit("b").admitted());
  }
  // Forgotten after a quiet quarter of an hour.
  clock.Advance(LoginThrottle::kForgetAfter + seconds(1));
  LoginThrottle::Check check = throttle.Admit("a");
  ASSERT_TRUE(check.admitted());
  EXPECT_EQ(check.Failed(), 1);
}

TEST(LoginThrottle, ParallelChecksPastTheFreeFailuresGoOneAtATime) {
  test::ManualClock clock;
  LoginThrottle throttle(clock);
  for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) throttle.Admit("a").Failed();
  LoginThrottle::Check first = throttle.Admit("a");
  EXPECT_TRUE(first.admitted());
  // A second request arriving while the first is still being checked waits.
  EXPECT_EQ(throttle.Admit("a").wait(), seconds(1));
  // The first one succeeds: the next may follow at once.
  first = {};
  EXPECT_TRUE(throttle.Admit("a").admitted());
}

// Guesses sent at once from many threads, each holding its check until all have asked: only as
// many are checked as the address has free failures left, and once past them one. When they end
// without an outcome the address's failures are as before and its places are free again.
TEST(LoginThrottle, ChecksInFlightCountAsFailuresUntilTheyEnd) {
  constexpr int kGuesses = 24;
  struct Case {
    int failuresBefore;
    int checkedAtOnce;
  };
  const Case cases[] = {{0, LoginThrottle::kFreeFailures},
                        {3, LoginThrottle::kFreeFailures - 3},
                        {LoginThrottle::kFreeFailures - 1, 1},
                        {LoginThrottle::kFreeFailures, 1},
                        {LoginThrottle::kFreeFailures + 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failuresBefore);
    test::ManualClock clock;
    LoginThrottle throttle(clock);
    for (int i = 0; i < c.failuresBefore; ++i) {
      clock.Advance(LoginThrottle::kLongestWait);
      ASSERT_EQ(throttle.Admit("a").Failed(), i + 1);
    }
    clock.Advance(LoginThrottle::kLongestWait);
    std::latch start(kGuesses), asked(kGuesses);
    std::atomic<int> admitted{0}, toldToWait{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < kGuesses; ++i) {
      guessers.emplace_back([&] {
        start.arrive_and_wait();
        LoginThrottle::Check check = throttle.Admit("a");
        (check.admitted() ? admitted : toldToWait)++;
        if (!check.admitted() && check.wait() < seconds(1)) ADD_FAILURE() << "no wait given";
        asked.arrive_and_wait();
      });
    }
    for (std::thread& t : guessers) t.join();
    EXPECT_EQ(admitted, c.checkedAtOnce);
    EXPECT_EQ(toldToWait, kGuesses - c.checkedAtOnce);
    // Nothing was counted, and every place is free again.
    LoginThrottle::Check next = throttle.Admit("a");
    ASSERT_TRUE(next.admitted());
    EXPECT_EQ(next.Failed(), c.failuresBefore + 1);
  }
}

TEST(LoginThrottle, AFailedCheckCountsOnceAndAMovedOneEndsOnce) {
  test::ManualClock clock;
  LoginThrottle throttle(clock);
  std::vector<LoginThrottle::Check> held;
  // Growing the vector moves the checks: each still holds exactly one place.
  for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) held.push_back(throttle.Admit("a"));
  for (const LoginThrottle::Check& check : held) EXPECT_TRUE(check.admitted());
  EXPECT_FALSE(throttle.Admit("a").admitted());
  EXPECT_EQ(held[0].Failed(), 1);
  EXPECT_EQ(held[0].Failed(), 0) << "a check ends once";
  EXPECT_FALSE(throttle.Admit("a").admitted()) << "1 failure and 4 in flight";
  held.pop_back();
  LoginThrottle::Check freed = throttle.Admit("a");
  EXPECT_TRUE(freed.admitted());
  LoginThrottle::Check moved = std::move(freed);
  EXPECT_EQ(freed.Failed(), 0);
  EXPECT_EQ(moved.Failed(), 2);
  held.clear();
  EXPECT_TRUE(throttle.Admit("a").admitted());
}

// Making room for new addresses never forgets one whose checks are still running: a flood of
// addresses cannot free an attacker of the checks it holds.
TEST(LoginThrottle, AnAddressWithChecksInFlightIsNotForgottenWhenTheTableIsFull) {
  test::ManualClock clock;
  LoginThrottle throttle(clock);
  std::vector<LoginThrottle::Check> held;
  for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) held.push_back(throttle.Admit("a"));
  for (size_t i = 0; i < LoginThrottle::kMaxAddresses + 10; ++i) {
    throttle.Admit("other " + std::to_string(i)).Failed();
  }
  EXPECT_FALSE(throttle.Admit("a").admitted());
  EXPECT_EQ(held.back().Failed(), 1);
  EXPECT_EQ(throttle.Admit("a").wait(), seconds(1));
}

}  // namespace
}  // namespace orvane
