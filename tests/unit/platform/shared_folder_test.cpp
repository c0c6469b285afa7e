#include "platform/shared_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/private_file.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(SharedFolder, KeepsGroupWriteOnlyForASetGroupIdGroupWritableFolder) {
  const mode_t saved = umask(022);
  test::TempDir dir;
  struct Case {
    mode_t folderMode;
    bool shared;
    mode_t maskAfter;
  } cases[] = {
      {02775, true, 002},
      {02770, true, 002},
      {0775, false, 022},   // group-writable but files would not take the folder's group
      {02755, false, 022},  // set-group-ID but the group may not write
  };
  for (const Case& c : cases) {
    umask(022);
    SharePrivateFilesWithGroup(false);
    const std::string folder = (dir / std::to_string(c.folderMode)).string();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    EXPECT_EQ(KeepGroupWriteForSharedFolder(folder), c.shared) << std::oct << c.folderMode;
    EXPECT_EQ(FileCreationMask(), c.maskAfter) << std::oct << c.folderMode;
    EXPECT_EQ(NewFileMode(kPrivateFileMode), c.shared ? 0660u : 0600u) << std::oct << c.folderMode;
    // Folders made for the members take the group, and let each member's programs add to them.
    EXPECT_EQ(NewFolderMode(0750), c.shared ? 02770u : 0750u) << std::oct << c.folderMode;
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(SharedFolderGroup(), c.shared ? st.st_gid : static_cast<gid_t>(-1))
        << std::oct << c.folderMode;
  }
  SharePrivateFilesWithGroup(false);
  umask(027);
  EXPECT_FALSE(KeepGroupWriteForSharedFolder((dir / "missing").string()));
  EXPECT_EQ(FileCreationMask(), 027);
  umask(saved);
}

}  // namespace
}  // namespace orvane
