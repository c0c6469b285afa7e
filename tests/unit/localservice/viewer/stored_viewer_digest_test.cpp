#include "viewer/stored_viewer_digest.h"

#include <gtest/gtest.h>

#include "base/codec.h"
#include "base/settings.h"
#include "session/account_commands.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// The digest and the records it cannot be read from are tested with ViewerDigestFromRecord in the
// panel's tests; here, that the service reads the record from the settings.
TEST(StoredViewerDigest, ReadsTheRecordInTheSettingsAndNothingWithoutOne) {
  test::IsolatedEnvironment env;
  InitFolders();
  EXPECT_FALSE(ReadViewerDigest()) << "no record";

  const std::string digest = ViewerPasswordDigest("secret");
  ASSERT_EQ(StoreViewerPassword("0;" + Base64Encode(digest) + ";default"), "");
  EXPECT_EQ(ReadViewerDigest(), digest);

  ASSERT_EQ(WriteSetting(cfg::kAcc1, Base64Encode("short")), "");
  EXPECT_FALSE(ReadViewerDigest()) << "a record that holds no password";
}

}  // namespace
}  // namespace orvane
