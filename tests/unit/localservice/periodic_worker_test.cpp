#include "periodic_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "support/wait_for.h"

namespace orvane {
namespace {

using std::chrono::milliseconds;
using Pacing = PeriodicWorker::Pacing;

// The motion monitor and the recordings keep their rate through slow steps but do not catch up
// after a stall; the schedule runner pauses a period after each look.
TEST(PeriodicWorker, TheNextStepIsDueByThePacing) {
  constexpr milliseconds kPeriod{200};
  const PeriodicWorker::TimePoint due{std::chrono::hours(1)};
  struct Case {
    const char* name;
    Pacing pacing;
    milliseconds stepEnded;  // after `due`
    PeriodicWorker::TimePoint expected;
  };
  const Case cases[] = {
      {"rate, a quick step", Pacing::kRate, milliseconds(50), due + kPeriod},
      {"rate, a step longer than the period: the next at once", Pacing::kRate, milliseconds(350),
       due + kPeriod},
      {"rate, a step of two periods keeps the count", Pacing::kRate, milliseconds(400),
       due + kPeriod},
      {"rate, a longer stall starts the count afresh", Pacing::kRate, milliseconds(401),
       due + milliseconds(401)},
      {"pause, a quick step", Pacing::kPause, milliseconds(50), due + milliseconds(250)},
      {"pause, a long step", Pacing::kPause, milliseconds(5000), due + milliseconds(5200)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeriodicWorker::NextDue(c.pacing, kPeriod, due, due + c.stepEnded), c.expected)
        << c.name;
  }
}

// A stop wakes the thread during an hour-long period instead of waiting it out, runs no further
// step, and the worker can be started again, which runs a step at once.
TEST(PeriodicWorker, StopsWithoutWaitingOutThePeriodAndStartsAgain) {
  for (const Pacing pacing : {Pacing::kRate, Pacing::kPause}) {
    std::atomic<int> steps{0};
    PeriodicWorker worker(std::chrono::hours(1), pacing, [&steps] { ++steps; });
    worker.Start();
    worker.Start();  // already running: nothing
    ASSERT_TRUE(test::WaitFor([&] { return steps == 1; }));
    const auto stopping = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::minutes(1));
    EXPECT_EQ(steps, 1);

    worker.Start();
    EXPECT_TRUE(test::WaitFor([&] { return steps == 2; }));
    worker.Stop();
    EXPECT_EQ(steps, 2);
  }
}

TEST(PeriodicWorker, RunsTheStepAgainEveryPeriod) {
  for (const Pacing pacing : {Pacing::kRate, Pacing::kPause}) {
    std::atomic<int> steps{0};
    PeriodicWorker worker(milliseconds(1), pacing, [&steps] { ++steps; });
    worker.Start();
    EXPECT_TRUE(test::WaitFor([&] { return steps >= 5; }));
    worker.Stop();
  }
}

}  // namespace
}  // namespace orvane
