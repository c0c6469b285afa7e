#include "platform/self_signed_certificate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace orvane
