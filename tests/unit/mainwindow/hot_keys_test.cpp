#include "mainwindow/hot_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvane {
namespace {

TEST(HotKeysTest, TableIsConsistent) {
  std::set<std::string_view> names;
  std::set<std::string_view> keys;
  for (const auto& a : HotKeyActions()) {
    EXPECT_TRUE(a.name.starts_with("Action")) << a.name;
    EXPECT_TRUE(names.insert(a.name).second) << "duplicate " << a.name;
    EXPECT_TRUE(keys.insert(a.keys).second) << "duplicate key " << a.keys;
    EXPECT_EQ(a.alwaysEnabled, a.name == "ActionShowOptions") << a.name;
  }
}

TEST(HotKeysTest, ToolWindowsAndPagesGateActions) {
  auto find = [](std::string_view name) {
    for (const auto& a : HotKeyActions()) {
      if (a.name == name) return a;
    }
    ADD_FAILURE() << name;
    return HotKeyActions()[0];
  };
  using P = HotKeyPage;
  EXPECT_TRUE(HotKeyMayFire(find("ActionShowCam1"), false, P::kAny));
  EXPECT_FALSE(HotKeyMayFire(find("ActionShowCam1"), true, P::kCameras));
  EXPECT_TRUE(HotKeyMayFire(find("ActionShowOptions"), true, P::kAny));
  EXPECT_TRUE(HotKeyMayFire(find("ActionShowMD"), false, P::kCameras));
  EXPECT_FALSE(HotKeyMayFire(find("ActionShowMD"), false, P::kRecordings));
  EXPECT_FALSE(HotKeyMayFire(find("ActionPlayerStart"), false, P::kCameras));
  EXPECT_TRUE(HotKeyMayFire(find("ActionPlayerStart"), false, P::kRecordings));
}

}  // namespace
}  // namespace orvane
