#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/private_file.h"
#include "platform/shared_folder.h"
#include "recording/gallery.h"
#include "recording/recording_engine.h"
#include "recording/recording_names.h"
#include "service_event_log.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

const auto kStart = FromLocalStamp({2024, 5, 6, 14, 30, 0, 0});

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A data folder as the package makes it (2775, its own group), shared by this process as the
// programs share it, and another member's file outside it.
class RecordFilesTest : public ::testing::Test {
 protected:
  RecordFilesTest() {
    fs::create_directories(data_);
    // As root, a group of its own, so that taking the data folder's group is seen.
    if (geteuid() == 0) {
      EXPECT_EQ(chown(data_.c_str(), static_cast<uid_t>(-1), kGroup), 0);
    }
    EXPECT_EQ(chmod(data_.c_str(), 02775), 0);
    EXPECT_TRUE(KeepGroupWriteForSharedFolder(data_.string()));
    dir_.write("home/.bashrc", "# shell start\n");
  }
  ~RecordFilesTest() override {
    SharePrivateFilesWithGroup(false);
    KeepGroupWriteForSharedFolder((dir_ / "none").string());
    umask(savedMask_);
  }
  std::string Log() const { return dir_.read("service.log"); }
  void PlantLinkAt(const fs::path& path) const {
    ASSERT_EQ(symlink((dir_ / "home" / ".bashrc").c_str(), path.c_str()), 0) << path;
  }
  std::string Target() const { return dir_.read("home/.bashrc"); }
  // A file of recordings or pictures: for the group of the data folder, no one else.
  void ExpectRecordFile(const fs::path& path) const {
    const struct stat st = StatOf(path);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << path;
    EXPECT_EQ(st.st_gid, StatOf(data_).st_gid) << path;
  }
  // Its folder: every member's service may add to it, others may not enter.
  void ExpectRecordFolder(const fs::path& path) const {
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_mode & 07777, 02770u) << path;
    EXPECT_EQ(st.st_gid, StatOf(data_).st_gid) << path;
  }

  static constexpr gid_t kGroup = 65534;
  const mode_t savedMask_ = umask(022);
  test::TempDir dir_;
  const fs::path data_ = dir_ / "Orvane" / "Orvane";
  ServiceEventLog log_{(dir_ / "service.log").string()};
  test::SimulatedCameras cameras_;
};

// The writers of recordings and pictures, each with the name it writes first: a link planted
// there is refused (its target stays as it was) and logged, the other files are made as they
// should be.
TEST_F(RecordFilesTest, PlantedLinksAreRefusedAndNewFilesAreForTheGroupOnly) {
  struct Case {
    const char* what;
    fs::path folder;
    std::string planted;          // the name the writer takes first
    std::function<void()> write;  // makes the writer write
    std::string written;          // a file the writer made all the same
    std::string logged;
  };
  const fs::path gallery = data_ / "Gallery";
  const fs::path recordings = data_ / "Recordings";
  Gallery pictures({true, 3, 3, gallery.string() + "/"}, cameras_, &log_);
  RecordingEngine engine(recordings.string(), cameras_, &log_);
  const std::string minute = FormatRecordingFileName(ToLocalStamp(kStart), kKindContinuous);
  const Case cases[] = {
      {"gallery picture", gallery, GalleryFileName(kStart, 1, "Demo camera 1"),
       [&] { pictures.Tick(kStart); }, GalleryFileName(kStart, 2, "Demo camera 2"),
       "Cannot save gallery pictures: " +
           (gallery / GalleryFileName(kStart, 1, "Demo camera 1")).string() +
           ": is a symbolic link"},
      // The recording goes on under the next name.
      {"minute file", recordings, minute,
       [&] {
         engine.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
         test::RecordFrames(engine, kStart, 5);
         engine.Close();
       },
       FormatRecordingFileName(ToLocalStamp(kStart), kKindContinuous, 2),
       "Left " + (recordings / minute).string() +
           " alone: a symbolic link has the name of a recording"},
  };
  for (const Case& c : cases) {
    // Made before the writer's first time, as another member would.
    std::string error;
    ASSERT_TRUE(MakeRecordFolder(c.folder.string(), error)) << c.what << ": " << error;
    PlantLinkAt(c.folder / c.planted);
    c.write();
    EXPECT_EQ(Target(), "# shell start\n") << c.what;
    EXPECT_TRUE(S_ISLNK(StatOf(c.folder / c.planted).st_mode)) << c.what;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.what << ":\n" << Log();
    ExpectRecordFile(c.folder / c.written);
    ExpectRecordFolder(c.folder);
  }
}

// A folder the writer makes itself, and the folders above it.
TEST_F(RecordFilesTest, FoldersMadeByTheWritersAreClosedToOthers) {
  const fs::path gallery = data_ / "pictures" / "Gallery";
  Gallery pictures({true, 3, 3, gallery.string() + "/"}, cameras_, &log_);
  pictures.Tick(kStart);
  ExpectRecordFolder(data_ / "pictures");
  ExpectRecordFolder(gallery);
  ExpectRecordFile(gallery / GalleryFileName(kStart, 4, "Demo camera 4"));

  const fs::path recordings = data_ / "Recordings";
  RecordingEngine engine(recordings.string(), cameras_, &log_);
  engine.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
  test::RecordFrames(engine, kStart, 5);
  engine.Close();
  ExpectRecordFolder(recordings);
  ExpectRecordFile(recordings / FormatRecordingFileName(ToLocalStamp(kStart), kKindContinuous));

  // Outside a shared data folder: the service's user and its group only.
  SharePrivateFilesWithGroup(false);
  KeepGroupWriteForSharedFolder((dir_ / "none").string());
  std::string error;
  ASSERT_TRUE(MakeRecordFolder((dir_ / "own" / "Recordings").string(), error)) << error;
  EXPECT_EQ(StatOf(dir_ / "own" / "Recordings").st_mode & 07777, 0750u);
}

}  // namespace
}  // namespace orvane
