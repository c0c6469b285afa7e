/*
 * Tests for the hot key table from HotKeyActions. Each action's name must be unique, and its key
 * must not clash with another action's key on any page where both may fire, comparing keys without
 * case. HotKeyMayFire must gate actions by page and by whether a tool window is open. The cursor
 * actions must map through RecordingsMoveFor to one unit step each, in opposite pairs.
 */
#include "mainwindow/hot_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "recordings/selection_moves.h"

namespace orvane {
namespace {

// Every page value the tests loop over, so each per-page rule is checked on kAny as well as on the
// two specific pages.
constexpr HotKeyPage kPages[] = {HotKeyPage::kAny, HotKeyPage::kCameras, HotKeyPage::kRecordings};

// Makes the key texts compare without case, so "s" and "S" count as the same key in the clash
// check.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// On every page the keys that may fire there are distinct (key names ignore case: "s" is "S").
TEST(HotKeysTest, NoTwoLiveActionsShareAKey) {
  // Collects the action names so a repeated name fails the insert, which returns false for an
  // element already in the set.
  std::set<std::string_view> names;
  for (const auto& a : HotKeyActions()) {
    EXPECT_TRUE(a.name.starts_with("Action")) << a.name;
    EXPECT_TRUE(names.insert(a.name).second) << "duplicate " << a.name;
    EXPECT_FALSE(a.keys.empty()) << a.name;
  }
  // Keys are only compared among the actions HotKeyMayFire allows on a page with no tool window
  // open, so one key may serve two actions on different pages.
  for (const HotKeyPage page : kPages) {
    std::map<std::string, std::string_view> owners;
    for (const auto& a : HotKeyActions()) {
      if (!HotKeyMayFire(a, false, page)) continue;
      // emplace keeps the first owner, and `at` points at it, so the failure message names both
      // actions that share the key.
      const auto [at, fresh] = owners.emplace(Upper(a.keys), a.name);
      EXPECT_TRUE(fresh) << a.name << " and " << at->second << " share " << a.keys;
    }
  }
}

TEST(HotKeysTest, ToolWindowsAndPagesGateActions) {
  // Returns a copy of the named action. For an unknown name it records a failure and falls back to
  // the first action, so the remaining checks still run.
  auto find = [](std::string_view name) {
    for (const auto& a : HotKeyActions()) {
      if (a.name == name) return a;
    }
    ADD_FAILURE() << name;
    return HotKeyActions()[0];
  };
  using P = HotKeyPage;
  EXPECT_TRUE(HotKeyMayFire(find("ActionShowCam1"), false, P::kAny));
  EXPECT_TRUE(HotKeyMayFire(find("ActionShowCam1"), false, P::kRecordings));
  EXPECT_TRUE(HotKeyMayFire(find("ActionShowMD"), false, P::kCameras));
  EXPECT_FALSE(HotKeyMayFire(find("ActionShowMD"), false, P::kRecordings));
  EXPECT_FALSE(HotKeyMayFire(find("ActionPlayerStart"), false, P::kCameras));
  EXPECT_TRUE(HotKeyMayFire(find("ActionPlayerStart"), false, P::kRecordings));

  // With a tool window open only the options key fires, on every page.
  for (const P page : kPages) {
    // Comparing the whole list to a single name also fails if the options action were listed
    // twice.
    std::vector<std::string_view> live;
    for (const auto& a : HotKeyActions()) {
      if (HotKeyMayFire(a, true, page)) live.push_back(a.name);
    }
    EXPECT_EQ(live, std::vector<std::string_view>{"ActionShowOptions"});
  }
}

// The cursor keys of the recordings page: each moves by one step along one axis, every direction
// has its key, the first of each pair goes back, and no other action moves.
TEST(HotKeysTest, RecordingsMovesCoverEveryDirectionOnce) {
  // The first name of each pair is the backward move and the second the forward one.
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"ActionHome", "ActionEnd"},
      {"ActionCursorUp", "ActionCursorDown"},
      {"ActionCursorLeft", "ActionCursorRight"}};
  std::set<std::string_view> movers;
  std::set<std::tuple<int, int, int>> moves;
  for (const auto& [back, forward] : pairs) {
    const RecordingsMove b = RecordingsMoveFor(back), f = RecordingsMoveFor(forward);
    // Exactly one of the three fields may be nonzero, with size one, so each key steps along one
    // axis by one.
    EXPECT_EQ(std::abs(b.neighbour) + std::abs(b.end) + std::abs(b.hour), 1) << back;
    EXPECT_EQ(b, (RecordingsMove{-f.neighbour, -f.end, -f.hour})) << back << " " << forward;
    // With one field at magnitude one, a sum of -1 means that field is -1, so the first key of the
    // pair goes back.
    EXPECT_EQ(b.neighbour + b.end + b.hour, -1) << back;
    moves.emplace(b.neighbour, b.end, b.hour);
    moves.emplace(f.neighbour, f.end, f.hour);
    movers.insert({back, forward});
  }
  // Three pairs give six triples only when no two pairs use the same axis, because equal axes
  // would produce equal triples.
  EXPECT_EQ(moves.size(), 6u) << "two pairs move along the same axis";
  for (const auto& a : HotKeyActions()) {
    // Each mover found in the action list is removed, so anything left over afterwards has a move
    // but no key.
    if (movers.contains(a.name)) {
      EXPECT_EQ(a.page, HotKeyPage::kRecordings) << a.name;
      movers.erase(a.name);
    } else {
      // Any action outside the three pairs must map to the default, all-zero move.
      EXPECT_EQ(RecordingsMoveFor(a.name), RecordingsMove{}) << a.name;
    }
  }
  EXPECT_TRUE(movers.empty()) << "moves of actions that have no key";
}

}  // namespace
}  // namespace orvane
