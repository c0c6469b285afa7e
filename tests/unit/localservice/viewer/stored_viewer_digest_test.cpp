#include "viewer/stored_viewer_digest.h"

#include <gtest/gtest.h>

#include "base/codec.h"
#include "base/settings.h"
#include "session/account_commands.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(ViewerAccount, DigestIsMd5OfTheJsonEscapedPassword) {
  const struct {
    const char* password;
    const char* digest;
  } cases[] = {
      {"", "1B2M2Y8AsgTpgAmY7PhCfg=="},
      {"abc", "kAFQmDzST7DWlj99KOF/cg=="},
      {"a\\b", "fY64um7kFGsKXKhod8NaWg=="},  // the backslash is doubled first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(ViewerPasswordDigest(c.password)), c.digest) << c.password;
  }
}

TEST(ViewerAccount, ReadsTheStoredDigestAndTreatsBadRecordsAsNoPassword) {
  test::IsolatedEnvironment env;
  InitFolders();
  EXPECT_FALSE(ReadViewerDigest()) << "no record";

  const std::string digest = ViewerPasswordDigest("secret");
  ASSERT_EQ(StoreViewerPassword("0;" + Base64Encode(digest) + ";default"), "");
  EXPECT_EQ(ReadViewerDigest(), digest);

  const std::string sealedShort = SealViewerAccount(0, std::string(16, 'x'), "");
  for (const std::string& bad : {std::string("not base64 at all!"), Base64Encode("short"),
                                 Base64Encode(std::string(40, 'z')), sealedShort}) {
    ASSERT_EQ(WriteSetting(cfg::kAcc1, bad), "");
    EXPECT_FALSE(ReadViewerDigest()) << bad;
  }
}

}  // namespace
}  // namespace orvane
