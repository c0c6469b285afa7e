/*
 * Checks that ParseStartSwitch looks only at argv[1], matches it without case but otherwise
 * exactly against the slash switches, so a missing slash or a trailing space gives kNone, and that
 * kStopProc counts as a one-shot switch while kOsRun does not.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CommandLineTest, OnlyTheFirstArgumentCountsInAnyCase) {
  struct Case {
    std::vector<const char*> argv;
    StartSwitch expected;
  };
  const Case cases[] = {
      {{"orvane"}, StartSwitch::kNone},
      {{"orvane", "/STOPPROC"}, StartSwitch::kStopProc},
      {{"orvane", "/stopproc"}, StartSwitch::kStopProc},
      {{"orvane", "/RegAutoStart"}, StartSwitch::kRegAutostart},
      {{"orvane", "/UNREGAUTOSTART"}, StartSwitch::kUnregAutostart},
      {{"orvane", "/osrun", "/STOPPROC"}, StartSwitch::kOsRun},
      {{"orvane", "x", "/STOPPROC"}, StartSwitch::kNone},
      {{"orvane", "STOPPROC"}, StartSwitch::kNone},
      {{"orvane", "/STOPPROC "}, StartSwitch::kNone},
      {{"orvane", ""}, StartSwitch::kNone},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = c.argv;
    // A real argv ends with a null pointer after its argc entries; it is added to a copy so the
    // count passed still covers only the given words.
    argv.push_back(nullptr);
    EXPECT_EQ(ParseStartSwitch(static_cast<int>(c.argv.size()), argv.data()), c.expected)
        << (c.argv.size() > 1 ? c.argv[1] : "(none)");
  }
  EXPECT_TRUE(IsOneShotSwitch(StartSwitch::kStopProc));
  EXPECT_FALSE(IsOneShotSwitch(StartSwitch::kOsRun));
}

}  // namespace
}  // namespace orvane
