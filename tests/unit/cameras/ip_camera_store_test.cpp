/*
 * Tests IpCameraStore against an isolated settings environment, reading records back by
 * NetworkCameraName(n) and checking the raw settings they leave behind. The fixture counts calls
 * to the store's restart callback, which is how each test tells which operations restart the
 * service. Deleting a record renumbers the records after it, and the tests check that the Motions|
 * and Camera| sections, the sub-stream and the four quad tile keys follow the records they
 * belonged to. When a second callback is given, it receives the name of an added or changed record
 * in place of a restart.
 */
#include "cameras/ip_camera_store.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/settings.h"
#include "base/stored_secret.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// Each test gets fresh folders and settings, so record numbers and counts start from nothing.
class IpCameraStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { InitFolders(); }

  IpCameraRecord Record(int number) {
    IpCameraRecord record;
    record.name = NetworkCameraName(number);
    record.address = "10.0.0." + std::to_string(number);
    record.addressList = "?http://" + record.address;
    return record;
  }
  // The address of each stored record by number, "" for a missing one, up to `upTo`.
  std::vector<std::string> Addresses(int upTo) {
    std::vector<std::string> addresses;
    // Read returns false for a number with no record, which is pushed as "". A found record must
    // carry the name it was looked up by.
    for (int k = 1; k <= upTo; ++k) {
      IpCameraRecord record;
      const bool found = store_.Read(NetworkCameraName(k), record);
      EXPECT_TRUE(!found || record.name == NetworkCameraName(k));
      addresses.push_back(found ? record.address : "");
    }
    return addresses;
  }

  // Declared before store_, so the isolated settings exist before the store is built.
  test::IsolatedEnvironment env_;
  int restarts_ = 0;
  // The callback only counts calls. restarts_ is declared above store_, so it is already zero when
  // the lambda can first run.
  IpCameraStore store_{[this] { ++restarts_; }};
};

TEST_F(IpCameraStoreTest, AddCountsTheRecordInAndRestartsTheService) {
  store_.Add(Record(1));
  store_.Add(Record(2));
  store_.Add(Record(3));
  EXPECT_EQ(store_.Count(), 3);
  // One restart per Add: three adds give 3.
  EXPECT_EQ(restarts_, 3);
  // Stored under the stored-secret encoding, never as plain text.
  const std::string stored = ReadSetting(cfg::kIpCameras, "Network camera #3", "");
  EXPECT_EQ(stored.find("10.0.0.3"), std::string::npos);
  EXPECT_EQ(Addresses(3), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  IpCameraRecord changed = Record(2);
  changed.address = "changed";
  store_.Write(changed);
  EXPECT_EQ(Addresses(3)[1], "changed");
  // Rewriting an existing record restarts once more, 3 + 1 = 4, and replaces only record 2.
  EXPECT_EQ(restarts_, 4);
}

// Each case starts from four records and the tile layout 2, 3, 4, 1, deletes one camera, and
// checks the surviving addresses, sections and tile keys.
TEST_F(IpCameraStoreTest, DeleteRenumbersRecordsSectionsAndQuadTiles) {
  const struct {
    int deleted;
    std::vector<std::string> addresses;  // of records 1..4 afterwards
    std::array<int, 4> quad;             // Cam_1..Cam_4 afterwards, -1 = no key
  } cases[] = {
      // Tiles held cameras 2, 3, 4 and 1.
      {2, {"10.0.0.1", "10.0.0.3", "10.0.0.4", ""}, {-1, 2, 3, 1}},
      {4, {"10.0.0.1", "10.0.0.2", "10.0.0.3", ""}, {2, 3, -1, 1}},
      {1, {"10.0.0.2", "10.0.0.3", "10.0.0.4", ""}, {1, 2, 3, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deleted);
    // Clears the records left by the previous case.
    EraseSection(cfg::kIpCameras);
    for (int k = 1; k <= 4; ++k) {
      store_.Add(Record(k));
      // Clears the previous case's renumbered motion section before writing this case's value, so
      // each section holds only k * 10.
      EraseSection("Motions|" + NetworkCameraName(k));
      WriteSetting("Motions|" + NetworkCameraName(k), "NL", k * 10);
      WriteSetting("Camera|" + NetworkCameraName(k), "Mark", k);
    }
    // Pins the count at four whatever the previous case left behind.
    WriteSetting(cfg::kIpCameraCount, 4);
    const std::array<int, 4> tiles{2, 3, 4, 1};
    const cfg::IntSetting* keys[] = {&cfg::kQuadCam1, &cfg::kQuadCam2, &cfg::kQuadCam3,
                                     &cfg::kQuadCam4};
    for (int t = 0; t < 4; ++t) WriteSetting(*keys[t], tiles[t]);
    // Reset so that only the Delete below is counted.
    restarts_ = 0;

    // Deleting camera 2 with tiles 2, 3, 4, 1: tile 1 loses its key, cameras 3 and 4 renumber to 2
    // and 3, and tile 4 keeps 1, giving {-1, 2, 3, 1}.
    store_.Delete(NetworkCameraName(c.deleted));
    EXPECT_EQ(store_.Count(), 3);
    // Renumbering several records still costs a single restart.
    EXPECT_EQ(restarts_, 1);
    EXPECT_EQ(Addresses(4), c.addresses);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(ReadSetting(*keys[t]), c.quad[t]) << "tile " << t + 1;
    // The sections went with their records; the deleted camera's are gone.
    for (int k = 1; k <= 3; ++k) {
      // The original number of the record now at k. With camera 2 deleted, k = 1, 2, 3 came from
      // 1, 3, 4, so Motions|#2 must hold NL 30.
      const int was = k < c.deleted ? k : k + 1;
      EXPECT_EQ(ReadSetting("Motions|" + NetworkCameraName(k), "NL", 0), was * 10);
      EXPECT_EQ(ReadSetting("Camera|" + NetworkCameraName(k), "Mark", 0), was);
    }
    // Slot 4 moved down to 3 in every case, so nothing may remain under number 4.
    EXPECT_TRUE(ReadSection("Motions|" + NetworkCameraName(4)).empty());
    EXPECT_TRUE(ReadSection("Camera|" + NetworkCameraName(4)).empty());
  }
}

// The sub-stream lives in the camera's own section: the record keeps its nine fields, the key goes
// when the sub-stream is emptied, and it moves with its camera when an earlier one is deleted.
TEST_F(IpCameraStoreTest, SubStreamIsKeptBesideTheRecordAndMovesWithIt) {
  for (int k = 1; k <= 3; ++k) {
    IpCameraRecord record = Record(k);
    record.address = "rtsp://10.0.0." + std::to_string(k) + "/stream1";
    // Camera 1's sub-stream is written empty, so its Camera| section must end up with no key at
    // all.
    store_.WriteSubStream(record.name, k == 1 ? "" : "stream2-of-" + std::to_string(k));
    store_.Add(record);
  }
  EXPECT_EQ(ReadSetting("Camera|Network camera #2", "SubStream", ""), "stream2-of-2");
  EXPECT_EQ(ReadSection("Camera|Network camera #1").size(), 0u);
  IpCameraRecord read;
  ASSERT_TRUE(store_.Read(NetworkCameraName(2), read));
  EXPECT_EQ(read.address, "rtsp://10.0.0.2/stream1");
  const std::string text =
      DecodeStoredSecret(ReadSetting(cfg::kIpCameras, NetworkCameraName(2), ""));
  // The decoded record keeps exactly nine '|' separators, so storing a sub-stream added no field
  // to it.
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 9);
  EXPECT_EQ(text.find("stream2"), std::string::npos);

  // Replaces camera 3's sub-stream so that the values moved by the Delete below can be told apart.
  store_.WriteSubStream(NetworkCameraName(3), "rtsp://10.0.0.9/sub");
  store_.Delete(NetworkCameraName(1));
  // After camera 1 is deleted, camera 2's sub-stream is read under number 1 and camera 3's under
  // number 2, and number 3 has none.
  EXPECT_EQ(store_.ReadSubStream(NetworkCameraName(1)), "stream2-of-2");
  EXPECT_EQ(store_.ReadSubStream(NetworkCameraName(2)), "rtsp://10.0.0.9/sub");
  EXPECT_EQ(store_.ReadSubStream(NetworkCameraName(3)), "");
  store_.WriteSubStream(NetworkCameraName(2), "");
  // Emptying the last key leaves the section with no entries.
  EXPECT_TRUE(ReadSection("Camera|Network camera #2").empty());
}

TEST_F(IpCameraStoreTest, DeleteOfANameWithoutNumberChangesNothing) {
  store_.Add(Record(1));
  restarts_ = 0;
  // Neither name is of the "Network camera #n" form that the other tests delete by, and the store
  // leaves its count, its records and the restart counter unchanged.
  store_.Delete("Demo camera 1");
  store_.Delete("Network camera");
  EXPECT_EQ(store_.Count(), 1);
  EXPECT_EQ(restarts_, 0);
  EXPECT_EQ(Addresses(1)[0], "10.0.0.1");
}

// With the running service able to read one record again, adding and changing a camera hand it
// the record's name and restart nothing; deleting, which renumbers the records, still restarts.
TEST_F(IpCameraStoreTest, AddedAndChangedRecordsAreReadAgainByNameOnlyDeletingRestarts) {
  std::vector<std::string> reloaded;
  int restarts = 0;
  // With the reload callback given, Add and Write hand over the record's name and do not call the
  // restart callback.
  IpCameraStore store([&restarts] { ++restarts; },
                      [&reloaded](const std::string& name) { reloaded.push_back(name); });
  store.Add(Record(1));
  store.Add(Record(2));
  IpCameraRecord changed = Record(1);
  changed.address = "10.0.0.99";
  store.Write(changed);
  // One name per operation in call order, so the rewritten camera 1 appears twice.
  EXPECT_EQ(reloaded, (std::vector<std::string>{"Network camera #1", "Network camera #2",
                                                "Network camera #1"}));
  EXPECT_EQ(restarts, 0);
  EXPECT_EQ(Addresses(2), (std::vector<std::string>{"10.0.0.99", "10.0.0.2"}));
  store.Delete(NetworkCameraName(1));
  EXPECT_EQ(restarts, 1);
  // Delete restarts once and calls the reload callback for no name.
  EXPECT_EQ(reloaded.size(), 3u);
}

}  // namespace
}  // namespace orvane
