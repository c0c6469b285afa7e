#include "platform/self_signed_certificate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(SelfSignedCertificate, MadeOnceKeptWhileItNamesEveryHostRemadeForANewOne) {
  test::TempDir dir;
  const std::string cert = (dir / "c.pem").string(), key = (dir / "c.key").string();
  bool made = false;
  std::string error;
  ASSERT_TRUE(
      EnsureSelfSignedCertificate(cert, key, {"localhost", "127.0.0.1", "::1"}, made, error))
      << error;
  EXPECT_TRUE(made);
  struct stat keyStat {};
  ASSERT_EQ(stat(key.c_str(), &keyStat), 0);
  EXPECT_EQ(keyStat.st_mode & 0777, 0600u);
  const std::string fingerprint = CertificateFingerprint(cert, error);
  EXPECT_TRUE(std::regex_match(fingerprint, std::regex("([0-9A-F]{2}:){31}[0-9A-F]{2}")))
      << fingerprint;

  ASSERT_TRUE(EnsureSelfSignedCertificate(cert, key, {"localhost", "::1"}, made, error));
  EXPECT_FALSE(made);
  EXPECT_EQ(CertificateFingerprint(cert, error), fingerprint);

  ASSERT_TRUE(
      EnsureSelfSignedCertificate(cert, key, {"localhost", "nas.lan", "10.0.0.5"}, made, error));
  EXPECT_TRUE(made);
  EXPECT_NE(CertificateFingerprint(cert, error), fingerprint);

  // A damaged certificate is replaced.
  dir.write("c.pem", "-----BEGIN CERTIFICATE-----\nbroken\n");
  ASSERT_TRUE(EnsureSelfSignedCertificate(cert, key, {"localhost"}, made, error));
  EXPECT_TRUE(made);
  EXPECT_EQ(CertificateFingerprint((dir / "none.pem").string(), error), "");
  EXPECT_NE(error.find("none.pem"), std::string::npos);
}

// The pair may lie in a folder that others can write to. A planted temporary never receives the
// key; a link or someone else's file at the key's or the certificate's name is never used nor
// written through: a new pair replaces it, and the reason says what was found.
TEST(SelfSignedCertificate, NeverWritesTheKeyThroughNorUsesWhatOthersPutAtItsNames) {
  test::TempDir dir;
  const std::string cert = (dir / "c.pem").string(), key = (dir / "c.key").string();
  const std::string theirs = (dir / "theirs.key").string();
  const std::string bashrc = (dir / "bashrc").string();
  const auto text = [&](const std::string& name) { return dir.read(name); };
  bool made = false;
  std::string error, reason;
  ASSERT_TRUE(EnsureSelfSignedCertificate(cert, key, {"localhost"}, made, error)) << error;
  ASSERT_EQ(rename(key.c_str(), theirs.c_str()), 0);  // a real key of the right pair
  ASSERT_TRUE(std::filesystem::copy_file(theirs, key));

  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* reason;  // empty: the pair is kept
  } cases[] = {
      {"the pair as made", [] {}, ""},
      // The names the key used to be written through: a regular file of ours and a link.
      {"temporaries",
       [&] {
         dir.write("c.key.tmp", "mine\n");
         ASSERT_EQ(symlink(bashrc.c_str(), (key + ".new").c_str()), 0);
       },
       ""},
      {"a link at the key's name",
       [&] {
         std::filesystem::remove(key);
         ASSERT_EQ(symlink(theirs.c_str(), key.c_str()), 0);
       },
       "c.key: is a symbolic link"},
      {"a link at the certificate's name",
       [&] {
         ASSERT_TRUE(std::filesystem::copy_file(cert, (dir / "theirs.pem").string()));
         std::filesystem::remove(cert);
         ASSERT_EQ(symlink((dir / "theirs.pem").c_str(), cert.c_str()), 0);
       },
       "c.pem: is a symbolic link"},
      {"a second name of the key",
       [&] { ASSERT_EQ(link(key.c_str(), (dir / "second.key").c_str()), 0); },
       "c.key: has 2 links"},
      {"someone else's key",
       [&] {
         if (geteuid() == 0) {
           ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0);
         }
       },
       geteuid() == 0 ? "c.key: belongs to another user" : ""},
  };
  dir.write("bashrc", "# shell start\n");
  for (const Case& c : cases) {
    c.plant();
    const std::string theirKey = text("theirs.key");
    made = false;
    reason.clear();
    ASSERT_TRUE(EnsureSelfSignedCertificate(cert, key, {"localhost"}, made, error, &reason))
        << c.what << ": " << error;
    EXPECT_EQ(made, *c.reason != '\0') << c.what;
    EXPECT_TRUE(reason.ends_with(c.reason)) << c.what << ": " << reason;
    if (made) {
      EXPECT_NE(reason.find(dir.str()), std::string::npos) << reason;
    }
    EXPECT_EQ(text("bashrc"), "# shell start\n") << c.what;
    EXPECT_EQ(text("theirs.key"), theirKey) << c.what;
    if (std::filesystem::exists(dir / "c.key.tmp")) {
      EXPECT_EQ(text("c.key.tmp"), "mine\n");
    }
    struct stat st {};
    ASSERT_EQ(lstat(key.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
    EXPECT_EQ(st.st_uid, geteuid()) << c.what;
    EXPECT_NE(text("c.key").find("PRIVATE KEY"), std::string::npos) << c.what;
    std::filesystem::remove(dir / "second.key");
  }
}

}  // namespace
}  // namespace orvane
