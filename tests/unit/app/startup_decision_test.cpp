/*
 * Drives RunStartupDecision through scripted dialog answers and checks which dialogs appear in
 * what order, whether it reports the link as started, and that the start callback runs once
 * exactly when it does.
 */
#include "app/startup_decision.h"

#include <gtest/gtest.h>

#include <deque>

namespace orvane {
namespace {

// Answers each dialog with the next queued outcome and notes which dialogs were shown.
struct ScriptedDialogs : IStartupDialogs {
  std::deque<int> outcomes;
  std::string shown;
  int Next(char dialog) {
    shown += dialog;
    // An empty queue answers 0, so a case that scripts too few answers sees the dialog end, and
    // the extra dialog still shows up in shown.
    int o = outcomes.empty() ? 0 : outcomes.front();
    if (!outcomes.empty()) outcomes.pop_front();
    return o;
  }
  int RunAccountCheck() override { return Next('C'); }
  int RunSignIn() override { return Next('S'); }
  int RunDesktopList() override { return Next('D'); }
};

TEST(StartupDecisionTest, DialogOutcomesLeadToTheLinkOrStop) {
  struct Case {
    bool emailValid;
    std::deque<int> outcomes;
    std::string shown;
    bool linkStarted;
  };
  // With a valid email the account check comes first: {1, 1, 2} has the check answer 1, leading to
  // sign-in, sign-in answer 1, leading to the desktop list, and that list answer 2, which starts
  // the link; without one, sign-in comes first.
  const Case cases[] = {
      {true, {3}, "C", true},      {true, {1, 2}, "CS", true},   {true, {1, 1, 2}, "CSD", true},
      {true, {2, 2}, "CD", true},  {true, {2, 1}, "CD", false},  {true, {0}, "C", false},
      {true, {1, 0}, "CS", false}, {false, {2}, "S", true},      {false, {1, 2}, "SD", true},
      {false, {3}, "S", false},    {false, {1, 3}, "SD", false},
  };
  for (const auto& c : cases) {
    ScriptedDialogs dialogs;
    dialogs.outcomes = c.outcomes;
    int started = 0;
    EXPECT_EQ(RunStartupDecision(c.emailValid, dialogs, [&] { ++started; }), c.linkStarted)
        << c.shown;
    EXPECT_EQ(dialogs.shown, c.shown);
    EXPECT_EQ(started, c.linkStarted ? 1 : 0) << c.shown;
  }
}

}  // namespace
}  // namespace orvane
