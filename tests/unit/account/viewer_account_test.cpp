/*
 * Tests of the viewer password digest and of the sealed viewer account record.
 * ViewerPasswordDigest is checked against fixed Base64 forms of its output. ViewerDigestFromRecord
 * is fed records from SealViewerAccount as well as hand-sealed ones, to show which it accepts. A
 * ViewerAccount's SetPassword returns a "PA" command, and the password counts only after
 * CommitPassword or once the stored settings hold a record.
 */
#include "servicelink/viewer_account.h"

#include <gtest/gtest.h>

#include "base/codec.h"
#include "base/des_cipher.h"
#include "base/sealed_form.h"
#include "base/settings.h"
#include "base/viewer_account_key.h"
#include "session/account_commands.h"
#include "support/temp_dir.h"
#include "viewer/stored_viewer_digest.h"

namespace orvane {
namespace {

TEST(ViewerPasswordDigest, Md5OfTheJsonEscapedPassword) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "1B2M2Y8AsgTpgAmY7PhCfg=="},
      {"abc", "kAFQmDzST7DWlj99KOF/cg=="},
      // Non-ASCII letters are digested in their \u form, not as their UTF-8 bytes.
      {"\xC3\xA9t\xC3\xA9", "IJAiay28uv21CKmNHMs8yw=="},
      {"a\\b", "fY64um7kFGsKXKhod8NaWg=="},
  };
  // The digest is raw bytes, so it is compared in Base64.
  for (const auto& [password, base64] : cases) {
    EXPECT_EQ(Base64Encode(ViewerPasswordDigest(password)), base64) << password;
  }
  EXPECT_NE(Base64Encode(ViewerPasswordDigest("\xC3\xA9")), "Zt8Ip9/gr7I9+4kMa0iAtb==");
}

TEST(ViewerAccount, ReadsTheRecordTheServiceSeals) {
  const std::string digest = ViewerPasswordDigest("secret");
  // The cipher uses the same key as the service's records, so the test can seal records by hand.
  const DesCipher cipher(kViewerAccountKey);
  // The last case reads as follows: the digest is the 16 bytes at offset 8 of the unsealed record,
  // and at least one byte, the name, must follow it, so a record of exactly kViewerAccountMinSize
  // bytes is refused.
  const std::string exactly24(kViewerAccountMinSize, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {SealViewerAccount(0, digest, "default"), digest},
      {"", ""},
      {"!!!! not base64 ****", ""},
      {Base64Encode("sixteen bytes...not sealed......"), ""},
      {Base64Encode("short"), ""},
      {Base64Encode(Seal(cipher, exactly24)), ""},           // no room for more than the digest
      {SealViewerAccount(0, std::string(16, 'x'), ""), ""},  // no name
      {Base64Encode(Seal(cipher, exactly24 + "d")), exactly24.substr(8, 16)},
  };
  // Every record that cannot be used gives an empty digest instead of an error.
  for (const auto& [acc1, expected] : cases) {
    EXPECT_EQ(ViewerDigestFromRecord(acc1), expected) << acc1;
  }
}

TEST(ViewerAccount, PasswordIsPendingUntilCommitted) {
  test::IsolatedEnvironment environment;
  InitFolders();
  ViewerAccount account;
  EXPECT_FALSE(account.HasPassword());
  // The command is "PA 0;", then the Base64 digest, then the account name. HasPassword stays false
  // until CommitPassword.
  EXPECT_EQ(account.SetPassword(""), "PA 0;1B2M2Y8AsgTpgAmY7PhCfg==;default");
  EXPECT_FALSE(account.HasPassword());
  account.CommitPassword();
  EXPECT_TRUE(account.HasPassword());

  // What the service stores for the command is what the account reads back.
  ViewerAccount stored;
  const std::string command = stored.SetPassword("pa\xC3\x9F");
  // substr(3) drops the "PA " prefix, leaving the arguments StoreViewerPassword takes.
  ASSERT_EQ(StoreViewerPassword(command.substr(3)), "");
  ViewerAccount reread;
  // A fresh account sees the stored record as soon as it is built. After the accounts section is
  // erased, Load rereads the settings and finds none.
  EXPECT_TRUE(reread.HasPassword());
  EraseSection(cfg::kAccounts);
  reread.Load();
  EXPECT_FALSE(reread.HasPassword());
}

}  // namespace
}  // namespace orvane
