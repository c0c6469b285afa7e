#include "platform/private_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A folder that others may write to and, outside it, another member's file that what they put
// into the folder points at.
class PlantedNameTest : public ::testing::Test {
 protected:
  PlantedNameTest() {
    fs::create_directories(dir_ / "shared");
    dir_.write("home/.bashrc", kTargetText);
  }
  ~PlantedNameTest() override { umask(savedMask_); }

  std::string Shared(const std::string& name) const { return (dir_ / "shared" / name).string(); }
  std::string Target() const { return (dir_ / "home" / ".bashrc").string(); }
  std::string TargetText() const { return dir_.read("home/.bashrc"); }
  gid_t SharedGroup() const { return StatOf((dir_ / "shared").string()).st_gid; }

  // What another member may leave at a name in the shared folder.
  enum class Plant {
    kLink,              // a symbolic link to the other member's file
    kDanglingLink,      // a link to a name that does not exist yet
    kHardLink,          // a second name of the other member's file
    kFifo,              // would hold an opener that waits for a peer
    kFolder,            //
    kForeignFile,       // a file of another user and another group (root only)
    kForeignGroupFile,  // a file of another user in the folder's group (root only)
  };
  static bool NeedsRoot(Plant plant) {
    return plant == Plant::kForeignFile || plant == Plant::kForeignGroupFile;
  }
  void PlantAt(const std::string& path, Plant plant) const {
    switch (plant) {
      case Plant::kLink:
        ASSERT_EQ(symlink(Target().c_str(), path.c_str()), 0);
        break;
      case Plant::kDanglingLink:
        ASSERT_EQ(symlink((dir_ / "home" / "made").c_str(), path.c_str()), 0);
        break;
      case Plant::kHardLink:
        ASSERT_EQ(link(Target().c_str(), path.c_str()), 0);
        break;
      case Plant::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        break;
      case Plant::kFolder:
        ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
        break;
      case Plant::kForeignFile:
      case Plant::kForeignGroupFile:
        dir_.write(fs::relative(path, dir_.path()).string(), "theirs\n");
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(
            chown(path.c_str(), kNobody, plant == Plant::kForeignFile ? kNobody : SharedGroup()),
            0);
        break;
    }
  }

  static constexpr const char* kTargetText = "# another member's shell start\n";
  test::TempDir dir_;
  const mode_t savedMask_ = umask(022);
};

TEST_F(PlantedNameTest, WritesRefuseWhatOthersPutAtTheNameAndLeaveItsTargetAlone) {
  struct Case {
    Plant plant;
    FileOwner owner;
    const char* reason;  // empty: written
  } cases[] = {
      {Plant::kLink, FileOwner::kThisUser, "is a symbolic link"},
      {Plant::kLink, FileOwner::kFolderGroup, "is a symbolic link"},
      {Plant::kDanglingLink, FileOwner::kFolderGroup, "is a symbolic link"},
      {Plant::kHardLink, FileOwner::kFolderGroup, "has 2 links"},
      {Plant::kFifo, FileOwner::kFolderGroup, "is not a regular file"},
      {Plant::kFolder, FileOwner::kThisUser, "directory"},
      {Plant::kForeignFile, FileOwner::kThisUser, "belongs to another user"},
      {Plant::kForeignFile, FileOwner::kFolderGroup, "not to the folder's group"},
      {Plant::kForeignGroupFile, FileOwner::kThisUser, "belongs to another user"},
      // Shared by design: another member's log of the group is appended to.
      {Plant::kForeignGroupFile, FileOwner::kFolderGroup, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (NeedsRoot(c.plant) && geteuid() != 0) continue;
    const std::string path = Shared("log" + std::to_string(n++));
    PlantAt(path, c.plant);
    const std::string label = path + " owner " + std::to_string(static_cast<int>(c.owner));
    std::string error;
    const bool written = AppendToFile(path, "x;id>~/pwned;#\n", kPrivateFileMode, c.owner, error);
    EXPECT_EQ(TargetText(), kTargetText) << label;
    EXPECT_FALSE(fs::exists(dir_ / "home" / "made")) << label;
    if (*c.reason == '\0') {
      EXPECT_TRUE(written) << label << ": " << error;
      EXPECT_EQ(dir_.read(fs::relative(path, dir_.path()).string()), "theirs\nx;id>~/pwned;#\n");
      continue;
    }
    EXPECT_FALSE(written) << label;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << label << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << label << ": " << error;
    // The same rules hold for a file opened to lock it, not only to append to it.
    error.clear();
    const int fd = OpenOrCreate(path, O_RDWR, kPrivateFileMode, c.owner, error);
    EXPECT_LT(fd, 0) << label;
    if (fd >= 0) close(fd);
    EXPECT_NE(error.find(c.reason), std::string::npos) << label << ": " << error;
  }
}

// The program's log hears of each refusal once; a name that is simply taken is no refusal.
TEST_F(PlantedNameTest, RefusalsAreToldToTheListenerOnce) {
  std::vector<std::string> told;
  SetRefusalListener([&](const std::string& text) { told.push_back(text); });
  PlantAt(Shared("log"), Plant::kLink);
  PlantAt(Shared("picture.jpg"), Plant::kDanglingLink);
  dir_.write("shared/export.avi", "an earlier export");
  std::string error;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(AppendToFile(Shared("log"), "x", kPrivateFileMode, FileOwner::kThisUser, error));
    EXPECT_FALSE(WriteNewFile(Shared("picture.jpg"), "x", kPrivateFileMode, error));
    EXPECT_FALSE(WriteNewFile(Shared("export.avi"), "x", kPrivateFileMode, error));
  }
  SetRefusalListener(nullptr);
  EXPECT_EQ(told, (std::vector<std::string>{Shared("log") + ": is a symbolic link",
                                            Shared("picture.jpg") + ": is a symbolic link"}));
}

TEST_F(PlantedNameTest, NewFilesHaveExactlyTheirModeWhateverTheUmask) {
  for (const mode_t mask : {mode_t{0}, mode_t{077}}) {
    umask(mask);
    const std::string suffix = std::to_string(mask);
    std::string error;
    ASSERT_TRUE(AppendToFile(Shared("a" + suffix), "x", 0640, FileOwner::kThisUser, error))
        << error;
    EXPECT_EQ(StatOf(Shared("a" + suffix)).st_mode & 07777, 0640u);
    ASSERT_TRUE(WriteNewFile(Shared("n" + suffix), "picture", 0640, error)) << error;
    EXPECT_EQ(StatOf(Shared("n" + suffix)).st_mode & 07777, 0640u);
    EXPECT_EQ(dir_.read("shared/n" + suffix), "picture");
  }
  // An existing file keeps the mode it has.
  std::string error;
  ASSERT_EQ(chmod(Shared("a0").c_str(), 0644), 0);
  ASSERT_TRUE(AppendToFile(Shared("a0"), "y", 0600, FileOwner::kThisUser, error)) << error;
  EXPECT_EQ(StatOf(Shared("a0")).st_mode & 07777, 0644u);
  EXPECT_EQ(dir_.read("shared/a0"), "xy");
}

TEST_F(PlantedNameTest, CreateNewFileNeverTakesANameThatIsTaken) {
  dir_.write("shared/mine.mkv", "recorded");
  PlantAt(Shared("link.mkv"), Plant::kLink);
  PlantAt(Shared("dangling.mkv"), Plant::kDanglingLink);
  const std::pair<const char*, const char*> cases[] = {{"mine.mkv", "exists already"},
                                                       {"link.mkv", "is a symbolic link"},
                                                       {"dangling.mkv", "is a symbolic link"}};
  for (const auto& [name, reason] : cases) {
    std::string error;
    EXPECT_FALSE(WriteNewFile(Shared(name), "new", kPrivateFileMode, error)) << name;
    EXPECT_EQ(error, Shared(name) + ": " + reason);
    const int fd = CreateNewFile(Shared(name), kPrivateFileMode, error);
    EXPECT_EQ(fd, -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(dir_.read("shared/mine.mkv"), "recorded");
  EXPECT_EQ(TargetText(), kTargetText);
  EXPECT_FALSE(fs::exists(dir_ / "home" / "made"));
}

// A replacement goes through a new temporary file of a random name and a rename: neither a link
// at the name itself nor anything at the names of temporaries receives the content.
TEST_F(PlantedNameTest, ReplacementNeverWritesThroughWhatStandsAtItsName) {
  const std::string path = Shared("viewer_key.pem");
  PlantAt(path, Plant::kLink);
  PlantAt(path + ".tmp", Plant::kLink);
  dir_.write("shared/viewer_key.pem.new", "mine");
  FileAccess access;
  access.mode = 0600;
  std::string error;
  ASSERT_TRUE(ReplaceFileContent(path, "-----BEGIN PRIVATE KEY-----\n", access, error)) << error;
  EXPECT_EQ(TargetText(), kTargetText);
  const struct stat replaced = StatOf(path);
  EXPECT_TRUE(S_ISREG(replaced.st_mode));
  EXPECT_EQ(replaced.st_mode & 07777, 0600u);
  EXPECT_EQ(dir_.read("shared/viewer_key.pem"), "-----BEGIN PRIVATE KEY-----\n");
  EXPECT_TRUE(S_ISLNK(StatOf(path + ".tmp").st_mode));
  EXPECT_EQ(dir_.read("shared/viewer_key.pem.new"), "mine");
  // Nothing else is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "shared"), {}), 3);

  // A folder that cannot take the temporary file: nothing is replaced.
  EXPECT_FALSE(ReplaceFileContent((dir_ / "none" / "f").string(), "x", access, error));
  EXPECT_NE(error.find("none/f"), std::string::npos) << error;
}

TEST_F(PlantedNameTest, RemovesOnlyTheFileItMadeNotWhatTookItsNameSince) {
  std::string error;
  const int fd = CreateNewFile(Shared("export.avi"), 0644, error);
  ASSERT_GE(fd, 0) << error;
  const FileIdentity made = IdentityOf(fd);
  close(fd);
  // Another user's file takes the name meanwhile: it stays.
  dir_.write("shared/other.avi", "theirs");
  ASSERT_EQ(rename(Shared("other.avi").c_str(), Shared("export.avi").c_str()), 0);
  EXPECT_FALSE(RemoveIfSameFile(Shared("export.avi"), made));
  EXPECT_EQ(dir_.read("shared/export.avi"), "theirs");

  const int again = CreateNewFile(Shared("again.avi"), 0644, error);
  ASSERT_GE(again, 0) << error;
  const FileIdentity mine = IdentityOf(again);
  close(again);
  EXPECT_TRUE(RemoveIfSameFile(Shared("again.avi"), mine));
  EXPECT_FALSE(fs::exists(Shared("again.avi")));
  EXPECT_FALSE(RemoveIfSameFile(Shared("again.avi"), mine));
}

TEST_F(PlantedNameTest, MakeFoldersGivesEachNewFolderItsModeAndGroupAndLeavesOldOnesAlone) {
  umask(077);
  const gid_t group = geteuid() == 0 ? kNobody : getegid();
  ASSERT_EQ(mkdir(Shared("old").c_str(), 0700), 0);
  ASSERT_EQ(chmod(Shared("old").c_str(), 0755), 0);
  const std::string deep = Shared("old/a/b/");
  std::string error;
  ASSERT_TRUE(MakeFolders(deep, 02750, group, error)) << error;
  for (const char* made : {"old/a", "old/a/b"}) {
    const struct stat st = StatOf(Shared(made));
    EXPECT_EQ(st.st_mode & 07777, 02750u) << made;
    EXPECT_EQ(st.st_gid, group) << made;
  }
  EXPECT_EQ(StatOf(Shared("old")).st_mode & 07777, 0755u);
  EXPECT_TRUE(MakeFolders(deep, 0700, group, error)) << "a folder that is there is fine";
  EXPECT_EQ(StatOf(Shared("old/a/b")).st_mode & 07777, 02750u);

  dir_.write("shared/file", "x");
  EXPECT_FALSE(MakeFolders(Shared("file"), 0700, group, error));
  EXPECT_EQ(error, Shared("file") + ": is not a folder");
}

}  // namespace
}  // namespace orvane
