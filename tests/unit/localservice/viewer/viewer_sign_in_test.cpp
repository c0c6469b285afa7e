/*
 * Tests ViewerSignIn's memory of correct pairs: a right user and password for a given hash passes
 * the slow Argon2 check once and is then remembered, a wrong password runs the slow check every
 * time, and a wrong user name runs none. Remembered pairs belong to one hash, so a check against
 * another hash replaces them. HashOf builds hashes the same way the stored password is built, from
 * the password's digest.
 */
#include "viewer/viewer_sign_in.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/password_hasher.h"
#include "servicelink/viewer_account.h"
#include "viewer/stored_viewer_digest.h"

namespace orvane {
namespace {

std::string HashOf(const std::string& password) {
  std::string hash, error;
  EXPECT_TRUE(ViewerPasswordHasher().Hash(ViewerPasswordDigest(password), hash, error)) << error;
  return hash;
}

TEST(ViewerSignIn, ARightPairIsHashedOnceAndWrongOnesEveryTime) {
  const std::string hash = HashOf("right");
  ViewerSignIn signIn;
  struct Case {
    const char* user;
    const char* password;
    bool right;
    size_t slowChecksAfter;  // a wrong user name needs no hash at all
  };
  // Trace of SlowChecks: the first right pair costs 1 and the repeat 0; each wrong password adds
  // 1; a wrong-case or other user adds nothing; the right pair is still remembered after the wrong
  // ones; a trailing newline is a different password and adds 1.
  const Case cases[] = {
      {"default", "right", true, 1},  {"default", "right", true, 1},
      {"default", "wrong", false, 2}, {"default", "wrong", false, 3},
      {"Default", "right", false, 3}, {"admin", "right", false, 3},
      {"default", "right", true, 3},  {"default", "right\n", false, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signIn.Check(hash, c.user, c.password), c.right) << c.user << ":" << c.password;
    EXPECT_EQ(signIn.SlowChecks(), c.slowChecksAfter) << c.user << ":" << c.password;
  }
  // An empty or malformed hash refuses even the right pair.
  EXPECT_FALSE(signIn.Check("", "default", "right"));
  EXPECT_FALSE(signIn.Check("$argon2id$not a hash", "default", "right"));
}

TEST(ViewerSignIn, ANewPasswordForgetsThePairsOfTheOldOne) {
  const std::string first = HashOf("same");
  const std::string second = HashOf("same");
  ViewerSignIn signIn;
  EXPECT_TRUE(signIn.Check(first, "default", "same"));
  EXPECT_TRUE(signIn.Check(second, "default", "same"));
  EXPECT_EQ(signIn.SlowChecks(), 2u) << "remembered for the first hash only";
  EXPECT_TRUE(signIn.Check(first, "default", "same"));
  EXPECT_EQ(signIn.SlowChecks(), 3u);

  // Another password: the old pair does not sign in, from memory or otherwise.
  const std::string other = HashOf("other");
  EXPECT_FALSE(signIn.Check(other, "default", "same"));
  EXPECT_TRUE(signIn.Check(other, "default", "other"));
}

TEST(ViewerSignIn, ManyViewersAtOnceAreEachCheckedOnce) {
  const std::string hash = HashOf("right");
  ViewerSignIn signIn;
  // One slow check first, so the pair is already remembered when the threads start.
  ASSERT_TRUE(signIn.Check(hash, "default", "right"));
  std::vector<std::thread> viewers;
  std::atomic<int> refused = 0;
  for (int i = 0; i < 8; ++i) {
    viewers.emplace_back([&] {
      for (int request = 0; request < 50; ++request) {
        if (!signIn.Check(hash, "default", "right")) ++refused;
      }
    });
  }
  for (std::thread& viewer : viewers) viewer.join();
  EXPECT_EQ(refused, 0);
  // 400 checks on eight threads add no slow check to the first one.
  EXPECT_EQ(signIn.SlowChecks(), 1u);
}

}  // namespace
}  // namespace orvane
