/*
 * Checks the text form of an IpCameraRecord, nine fields each ended by '|', and how parsing
 * validates the field count and refresh interval. It also covers the helpers for names like
 * "Network camera #N" and for '?base^path' address lists, and reading stored records back through
 * the settings, where each is decoded as a stored secret first.
 */
#include "base/ip_camera_record.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

IpCameraRecord Sample() {
  return {"?http://10.0.0.5^img/snap.jpg",
          "10.0.0.5:8080",
          "Network camera #3",
          true,
          "admin",
          "pa ss",
          2000,
          "Zeta",
          "Z2"};
}

TEST(IpCameraRecord, TextRoundTripsAndNeedsExactlyNineFields) {
  // The boolean is written as 1, and every field, the last one included, is followed by '|'.
  const std::string text = IpCameraRecordText(Sample());
  EXPECT_EQ(text,
            "?http://10.0.0.5^img/snap.jpg|10.0.0.5:8080|Network camera #3|1|admin|pa ss|"
            "2000|Zeta|Z2|");
  IpCameraRecord read;
  ASSERT_TRUE(ParseIpCameraRecord(text, read));
  EXPECT_EQ(IpCameraRecordText(read), text);

  const struct {
    std::string text;
    bool taken;
    int refresh;
    bool authorization;
  } cases[] = {
      {"a|b|c|1|d|e|500|f|g", true, 500, true},  // without the final '|'
      {"a|b|c|yes|d|e|30000|f|g|", true, 30000, false},
      {"a|b|c|0|d|e|soon|f|g|", true, IpCameraRecord::kDefaultRefreshMs, false},
      {"a|b|c|0|d|e|99999999999|f|g|", true, IpCameraRecord::kDefaultRefreshMs, false},
      {"a|b|c|0|d|e|50|f|g|", true, IpCameraRecord::kDefaultRefreshMs, false},
      {"a|b|c|0|d|e|1000|f|", false, 0, false},
      {"a|b|c|0|d|e|1000|f|g|h|", false, 0, false},
      {"a|b|c|0|d|e|1000|f|g||", false, 0, false},
      {"", false, 0, false},
  };
  // A missing final '|' is accepted, only "1" reads as authorization, and a refresh that is not a
  // number, overflows or is as small as 50 falls back to kDefaultRefreshMs; eight fields, ten, or
  // an extra empty one reject the text, and a rejected parse must leave the record as Sample()
  // filled it.
  for (const auto& c : cases) {
    IpCameraRecord record = Sample();
    EXPECT_EQ(ParseIpCameraRecord(c.text, record), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(record.refreshMs, c.refresh) << c.text;
      EXPECT_EQ(record.authorization, c.authorization) << c.text;
    } else {
      EXPECT_EQ(IpCameraRecordText(record), IpCameraRecordText(Sample())) << c.text;
    }
  }
}

TEST(IpCameraRecord, NamesAndAddressLists) {
  EXPECT_TRUE(IsNetworkCameraName("Network camera #12"));
  EXPECT_FALSE(IsNetworkCameraName("network camera #1"));
  EXPECT_FALSE(IsNetworkCameraName(" Network camera #1"));
  EXPECT_EQ(NetworkCameraNumber("Network camera #12"), 12);
  EXPECT_EQ(NetworkCameraNumber("Network camera"), -1);
  EXPECT_EQ(NetworkCameraNumber("Network camera #1x"), -1);

  // After the leading '?' comes the base, then paths split at '^' with empty pieces dropped;
  // WorkingPath returns a path only when the list holds exactly one.
  const IpCameraAddresses list = ParseAddressList("?http://h:81^a.jpg^^b/c.cgi?x=1");
  EXPECT_EQ(list.base, "http://h:81");
  EXPECT_EQ(list.paths, (std::vector<std::string>{"a.jpg", "b/c.cgi?x=1"}));
  EXPECT_EQ(ParseAddressList("?http://h").paths.size(), 0u);
  EXPECT_EQ(WorkingPath("?http://h^a.jpg"), "a.jpg");
  EXPECT_EQ(WorkingPath("?http://h^a.jpg^b.jpg"), "");
  EXPECT_EQ(WorkingPath("?http://h"), "");
}

TEST(IpCameraRecord, StoredRecordsThatDoNotDecodeReadAsEmpty) {
  test::IsolatedEnvironment env;
  InitFolders();
  IpCameraRecord record;
  EXPECT_FALSE(ReadIpCameraRecord("Network camera #1", record));
  WriteSetting(cfg::kIpCameras, "Network camera #1", "not a stored secret");
  // Once the entry exists ReadIpCameraRecord reports true even when its value does not decode or
  // lacks nine fields; the record then comes back with an empty name.
  EXPECT_TRUE(ReadIpCameraRecord("Network camera #1", record));
  EXPECT_EQ(record.name, "");
  WriteSetting(cfg::kIpCameras, "Network camera #1", EncodeStoredSecret("a|b|"));
  EXPECT_TRUE(ReadIpCameraRecord("Network camera #1", record));
  EXPECT_EQ(record.name, "");
  WriteSetting(cfg::kIpCameras, "Network camera #1",
               EncodeStoredSecret(IpCameraRecordText(Sample())));
  EXPECT_TRUE(ReadIpCameraRecord("Network camera #1", record));
  EXPECT_EQ(record.password, "pa ss");
}

}  // namespace
}  // namespace orvane
