/*
 * Tests how the viewer password is stored: the text passed in carries a password digest, the
 * service keeps an Argon2id hash of it under its own setting, and the account record's digest
 * field holds a marker derived from that hash instead. A record in the old form, with the raw
 * digest in that field, is converted when it is first read, and an old record of the empty
 * password is deleted. The fixture isolates the settings; Field pulls the digest field out of the
 * record, and SignsIn checks a password against a hash as user "default".
 */
#include "viewer/stored_viewer_digest.h"

#include <gtest/gtest.h>

#include "base/codec.h"
#include "base/settings.h"
#include "base/viewer_account_key.h"
#include "session/account_commands.h"
#include "support/temp_dir.h"
#include "viewer/viewer_sign_in.h"

namespace orvane {
namespace {

// Records as services before the hash wrote them: flags 1, the MD5 digest of the password in the
// field, name "default".
constexpr const char* kOldRecordOfSecret =
    "z8MJXEx8CX7067QVE82ZPzQQBQAVuoGztrq2VjJtjgzSDxZuzLAgRg==";
constexpr const char* kOldRecordOfEmpty =
    "NEXNUp59JGRsXY9yO0ij5oIzl5ZAV+JiBHdoNmodVfRWKr/coqmdrg==";

class StoredViewerPasswordTest : public ::testing::Test {
 protected:
  StoredViewerPasswordTest() { InitFolders(); }

  // Reads the account record and returns only its digest field.
  static std::string Field() { return ViewerDigestFromRecord(ReadSetting(cfg::kAcc1)); }
  static bool SignsIn(const std::string& hash, const std::string& password) {
    // A new ViewerSignIn for each check, so no pair remembered from an earlier check can answer
    // for the hash.
    ViewerSignIn signIn;
    return signIn.Check(hash, "default", password);
  }

  test::IsolatedEnvironment env_;
};

TEST_F(StoredViewerPasswordTest, ThePasswordIsKeptAsAnArgon2HashAndTheRecordHoldsItsMarker) {
  EXPECT_FALSE(ReadViewerPasswordHash()) << "no record";

  const std::string digest = ViewerPasswordDigest("secret");
  // The text has three fields separated by ';': a number, the Base64 digest and the name; an empty
  // string returned means it was stored.
  ASSERT_EQ(StoreViewerPassword("0;" + Base64Encode(digest) + ";default"), "");
  const std::optional<std::string> hash = ReadViewerPasswordHash();
  ASSERT_TRUE(hash);
  EXPECT_TRUE(hash->starts_with("$argon2id$")) << *hash;
  EXPECT_EQ(ReadSetting(kViewerPasswordHash), *hash);
  // The panel still sees a password; nothing in the settings is the digest the panel sends.
  EXPECT_TRUE(ViewerAccount().HasPassword());
  EXPECT_EQ(Field(), ViewerPasswordMarker(*hash));
  // The marker is the same size as the digest field, so the record keeps its layout.
  EXPECT_EQ(Field().size(), kViewerAccountDigestSize);
  EXPECT_EQ(ReadSetting(cfg::kAcc1).find(Base64Encode(digest)), std::string::npos);
  EXPECT_EQ(ReadSetting(kViewerPasswordHash).find(Base64Encode(digest)), std::string::npos);

  EXPECT_TRUE(SignsIn(*hash, "secret"));
  EXPECT_FALSE(SignsIn(*hash, "Secret"));
  EXPECT_FALSE(SignsIn(*hash, ""));
  // The digest itself is no password.
  EXPECT_FALSE(SignsIn(*hash, digest));
  EXPECT_FALSE(SignsIn(*hash, Base64Encode(digest)));

  // The same password again is salted anew.
  ASSERT_EQ(StoreViewerPassword("0;" + Base64Encode(digest) + ";default"), "");
  const std::optional<std::string> again = ReadViewerPasswordHash();
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *hash);
  EXPECT_TRUE(SignsIn(*again, "secret"));

  // A record too short to hold a digest field gives no hash.
  ASSERT_EQ(WriteSetting(cfg::kAcc1, Base64Encode("short")), "");
  EXPECT_FALSE(ReadViewerPasswordHash()) << "a record that holds no password";
}

TEST_F(StoredViewerPasswordTest, AnOldRecordIsConvertedOnFirstRead) {
  ASSERT_EQ(WriteSetting(cfg::kAcc1, kOldRecordOfSecret), "");
  // Before conversion, the field still holds the raw digest of "secret".
  ASSERT_EQ(Field(), ViewerPasswordDigest("secret"));

  const std::optional<std::string> hash = ReadViewerPasswordHash();
  ASSERT_TRUE(hash);
  EXPECT_TRUE(SignsIn(*hash, "secret"));
  EXPECT_FALSE(SignsIn(*hash, "wrong"));
  EXPECT_EQ(ReadSetting(kViewerPasswordHash), *hash);
  EXPECT_EQ(Field(), ViewerPasswordMarker(*hash));
  // Flags and name stay.
  const std::optional<std::string> plain = OpenViewerAccountRecord(ReadSetting(cfg::kAcc1));
  ASSERT_TRUE(plain);
  // The 4 bytes at the flags offset still hold 1, little-endian, as in the old record.
  EXPECT_EQ(plain->substr(kViewerAccountFlagsOffset, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(plain->substr(kViewerAccountNameOffset), "default");

  // Converted once: later reads give the stored hash as it is.
  const std::string record = ReadSetting(cfg::kAcc1);
  EXPECT_EQ(ReadViewerPasswordHash(), hash);
  // A second read writes nothing, so the record stays byte for byte the same.
  EXPECT_EQ(ReadSetting(cfg::kAcc1), record);

  // A record an older service writes later, beside the hash, is converted again.
  ASSERT_EQ(WriteSetting(cfg::kAcc1, kOldRecordOfSecret), "");
  const std::optional<std::string> rewritten = ReadViewerPasswordHash();
  ASSERT_TRUE(rewritten);
  // The conversion salts the hash anew, so it differs from the first one even for the same
  // password.
  EXPECT_NE(*rewritten, *hash);
  EXPECT_TRUE(SignsIn(*rewritten, "secret"));
  EXPECT_EQ(Field(), ViewerPasswordMarker(*rewritten));
}

TEST_F(StoredViewerPasswordTest, AnOldRecordOfTheEmptyPasswordIsRemoved) {
  ASSERT_EQ(WriteSetting(cfg::kAcc1, kOldRecordOfEmpty), "");
  ASSERT_EQ(Field(), ViewerPasswordDigest(""));
  EXPECT_FALSE(ReadViewerPasswordHash());
  // The record itself is removed, not just the hash.
  EXPECT_EQ(ReadSetting(cfg::kAcc1), "");
  EXPECT_FALSE(ViewerAccount().HasPassword()) << "the panel asks for a password again";
}

TEST_F(StoredViewerPasswordTest, TheEmptyPasswordIsRefusedAndThePasswordBeforeStays) {
  ASSERT_EQ(StoreViewerPassword("1;" + Base64Encode(ViewerPasswordDigest("secret")) + ";default"),
            "");
  const std::string record = ReadSetting(cfg::kAcc1);
  const std::string hash = ReadSetting(kViewerPasswordHash);
  // The empty password's digest is refused, and so is the literal record text on the next line.
  EXPECT_NE(StoreViewerPassword("0;" + Base64Encode(ViewerPasswordDigest("")) + ";default"), "");
  EXPECT_NE(StoreViewerPassword("0;1B2M2Y8AsgTpgAmY7PhCfg==;default"), "");
  // Neither refused call touched the record or the hash.
  EXPECT_EQ(ReadSetting(cfg::kAcc1), record);
  EXPECT_EQ(ReadSetting(kViewerPasswordHash), hash);
  EXPECT_TRUE(SignsIn(hash, "secret"));
}

}  // namespace
}  // namespace orvane
