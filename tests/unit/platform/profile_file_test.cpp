#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "platform/no_case.h"
#include "platform/private_file.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return (dir_ / "s.ini").string(); }
  void Put(const std::string& content) const { dir_.write("s.ini", content); }
  std::string Content() const { return dir_.read("s.ini"); }
  std::optional<std::string> Read(std::string_view section, std::string_view key) const {
    return ProfileRead(Path(), section, key);
  }

  test::TempDir dir_;
};

TEST_F(ProfileFileTest, ReadsWithCaseInsensitiveNamesAndFirstMatch) {
  Put("\xEF\xBB\xBF[Gate]\r\n"
      "  CID = 42 \r\n"
      "; Email=commented\r\n"
      "Email=a@b.example\r\n"
      "email=second\r\n"
      "Empty=\r\n"
      "no equals sign\r\n"
      "[Other]\r\n"
      "Email=other\r\n"
      "[gate]\r\n"
      "Late=hidden\r\n"
      "[Cam [2]]\n"
      "x=1");
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> want;
  } cases[] = {
      {"Gate", "Cid", "42"},
      {"GATE", "cid", "42"},
      {"gate", "Email", "a@b.example"},
      {"Gate", "Empty", ""},
      {"Gate", "Late", std::nullopt},
      {"Gate", "; Email", std::nullopt},
      {"Other", "EMAIL", "other"},
      {"Cam [2]", "x", "1"},
      {"Missing", "x", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.section, c.key), c.want) << c.section << "/" << c.key;
  EXPECT_EQ(ProfileSections(Path()), (std::vector<std::string>{"Gate", "Other", "Cam [2]"}));
  EXPECT_EQ(ProfileSectionEntries(Path(), "gate"),
            (ProfileEntries{{"CID", "42"}, {"Email", "a@b.example"}, {"Empty", ""}}));
}

TEST_F(ProfileFileTest, ValuesAreCutAt2047Characters) {
  std::string longValue(5000, 'v');
  ASSERT_EQ(ProfileWrite(Path(), "S", "k", longValue), "");
  EXPECT_EQ(Read("S", "k"), std::string(kProfileMaxValue, 'v'));
  EXPECT_NE(Content().find(longValue), std::string::npos) << "the stored value is not cut";
}

TEST_F(ProfileFileTest, MissingBinaryOrHugeFilesReadAsEmpty) {
  EXPECT_EQ(Read("S", "k"), std::nullopt);
  EXPECT_TRUE(ProfileSections(Path()).empty());
  Put(std::string("\0\x01\xff[S\0]\n=\n\0k=v", 14));
  EXPECT_EQ(Read("S", "k"), std::nullopt);
  Put("[S]\nk=v\n" + std::string(kProfileMaxFileSize, ' '));
  EXPECT_EQ(Read("S", "k"), std::nullopt);
  EXPECT_NE(ProfileWrite(Path(), "S", "k", "w"), "");
}

TEST_F(ProfileFileTest, RewriteKeepsCommentsOrderAndLineEnds) {
  Put("; head\r\n[A]\r\n; about a\r\na=1\r\n\r\n[B]\r\nb=2\r\n");
  ASSERT_EQ(ProfileWrite(Path(), "a", "A", "one"), "");
  ASSERT_EQ(ProfileWrite(Path(), "A", "c", "3"), "");
  ASSERT_EQ(ProfileWrite(Path(), "New", "n", "4"), "");
  EXPECT_EQ(Content(),
            "; head\r\n[A]\r\n; about a\r\na=one\r\nc=3\r\n\r\n[B]\r\nb=2\r\n\r\n[New]\r\nn=4\r\n");

  Put("[A]\na=1");  // LF file without a final line break
  ASSERT_EQ(ProfileWrite(Path(), "A", "b", "2"), "");
  ASSERT_EQ(ProfileWrite(Path(), "B", "c", "3"), "");
  EXPECT_EQ(Content(), "[A]\na=1\nb=2\n\n[B]\nc=3\n");
}

TEST_F(ProfileFileTest, DeleteEraseAndMove) {
  Put("[Gate]\nEmail=x\nemail=y\nKeep=1\n[Accounts]\nAcc1=s\n[PushUsers]\nu=1\n[accounts]\n"
      "Acc2=t\n");
  ASSERT_EQ(ProfileDeleteKey(Path(), "GATE", "EMAIL"), "");
  ASSERT_EQ(ProfileEraseSection(Path(), "Accounts"), "");
  EXPECT_EQ(Content(), "[Gate]\nKeep=1\n[PushUsers]\nu=1\n");
  EXPECT_EQ(ProfileDeleteKey(Path(), "Gate", "absent"), "");
  EXPECT_EQ(ProfileEraseSection(Path(), "absent"), "");

  Put("[Motions|Network camera #2]\n; c\nNL=30\n[Motions|Network camera #1]\nNL=5\n[Z]\nz=1\n");
  ASSERT_EQ(ProfileMoveSection(Path(), "Motions|Network camera #2", "Motions|Network camera #1"),
            "");
  EXPECT_EQ(Read("Motions|Network camera #1", "NL"), "30");
  EXPECT_EQ(Read("Motions|Network camera #2", "NL"), std::nullopt);
  EXPECT_EQ(Read("Z", "z"), "1");
  // Moving a section onto itself keeps it.
  ASSERT_EQ(ProfileMoveSection(Path(), "Z", "z"), "");
  EXPECT_EQ(Read("Z", "z"), "1");
}

TEST_F(ProfileFileTest, RejectsNamesAndValuesThatWouldCorruptTheFile) {
  Put("[A]\na=1\n");
  for (auto [section, key, value] :
       {std::tuple{"A", "k", "x\r\n[Gate]\nEmail=evil"}, std::tuple{"A\n", "k", "v"},
        std::tuple{"A", "k=v", "v"}, std::tuple{"A", ";k", "v"}, std::tuple{"A", "", "v"}}) {
    EXPECT_NE(ProfileWrite(Path(), section, key, value), "") << key;
  }
  EXPECT_EQ(Content(), "[A]\na=1\n");
}

// Paths that no one can write, root included: the write reports the path and changes nothing.
TEST_F(ProfileFileTest, FailedWriteReportsPathAndKeepsFile) {
  dir_.write("plain", "[A]\na=1\n");
  dir_.write("s.ini/inside", "kept");  // a folder where the file should be
  for (const std::string& path :
       {(dir_ / "no" / "s.ini").string(), (dir_ / "plain" / "s.ini").string(), Path()}) {
    EXPECT_EQ(ProfileWrite(path, "A", "a", "2"), "Unable to write to " + path);
  }
  EXPECT_EQ(dir_.read("plain"), "[A]\na=1\n");
  EXPECT_EQ(dir_.read("s.ini/inside"), "kept");
}

// The settings lie in a folder that every member of its group may write to. What a member puts at
// the names the settings are written through (the file, its lock, its temporaries) is never
// followed: the write is refused or goes around it, and the file it points at stays as it was.
TEST_F(ProfileFileTest, NamesPlantedBesideTheSettingsAreNeverFollowed) {
  dir_.write("home/.bashrc", "[Gate]\nEmail=victim@home.example\n");
  const std::string target = (dir_ / "home" / ".bashrc").string();
  struct Case {
    const char* planted;  // a link to the target at the settings' name plus this
    const char* refusal;  // after "Unable to write to <path>: "; empty when the write goes on
  } cases[] = {
      {"", "it is a symbolic link"},
      {".lock", ".lock: is a symbolic link"},
      {".tmpAAAAAA", ""},  // a temporary's name: removed as a stale temporary, not followed
      {".tmp", ""},
  };
  for (const Case& c : cases) {
    Put("[A]\na=1\n");
    const std::string planted = Path() + c.planted;
    std::filesystem::remove(planted);
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0) << planted;
    const std::string error = ProfileWrite(Path(), "Gate", "Email", "x;id>~/pwned;#");
    if (*c.refusal == '\0') {
      EXPECT_EQ(error, "") << c.planted;
      EXPECT_EQ(Read("Gate", "Email"), "x;id>~/pwned;#") << c.planted;
    } else {
      EXPECT_EQ(error.rfind("Unable to write to " + Path() + ": ", 0), 0u) << error;
      EXPECT_TRUE(error.ends_with(c.refusal)) << error;
    }
    EXPECT_EQ(dir_.read("home/.bashrc"), "[Gate]\nEmail=victim@home.example\n") << c.planted;
    std::filesystem::remove(planted);
  }
  // Read through a link, the other member's file would be copied into the settings by the next
  // write: a link reads as nothing. So does a file with a second name.
  std::filesystem::remove(Path());
  ASSERT_EQ(symlink(target.c_str(), Path().c_str()), 0);
  EXPECT_EQ(Read("Gate", "Email"), std::nullopt);
  std::filesystem::remove(Path());
  ASSERT_EQ(link(target.c_str(), Path().c_str()), 0);
  EXPECT_EQ(Read("Gate", "Email"), std::nullopt);
  EXPECT_EQ(ProfileWrite(Path(), "A", "a", "2"),
            "Unable to write to " + Path() + ": it has 2 links");
}

// The file may hold secrets: a new one and its lock are private, and a replacement keeps the
// owner, group and mode that an administrator gave the file (owner and group only as root).
TEST_F(ProfileFileTest, NewFileIsPrivateAndReplacementKeepsOwnerGroupAndMode) {
  const auto stat = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
  };
  ASSERT_EQ(ProfileWrite(Path(), "A", "a", "1"), "");
  EXPECT_EQ(stat(Path()).st_mode & 07777, 0600u);
  EXPECT_EQ(stat(Path() + ".lock").st_mode & 07777, 0600u);

  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
  if (root) {
    ASSERT_EQ(chown(Path().c_str(), nobody, nobody), 0);
  }
  ASSERT_EQ(ProfileWrite(Path(), "A", "a", "2"), "");
  ASSERT_EQ(Read("A", "a"), "2");
  const struct stat replaced = stat(Path());
  EXPECT_EQ(replaced.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(replaced.st_uid, nobody);
    EXPECT_EQ(replaced.st_gid, nobody);
  }
}

// In a data folder shared through its group, the group may replace the settings too.
TEST_F(ProfileFileTest, NewFileInAGroupSharedFolderIsSharedWithTheGroup) {
  SharePrivateFilesWithGroup(true);
  const std::string error = ProfileWrite(Path(), "A", "a", "1");
  SharePrivateFilesWithGroup(false);
  ASSERT_EQ(error, "");
  struct stat file {
  }, lock{};
  ASSERT_EQ(stat(Path().c_str(), &file), 0);
  ASSERT_EQ(stat((Path() + ".lock").c_str(), &lock), 0);
  EXPECT_EQ(file.st_mode & 07777, 0660u);
  EXPECT_EQ(lock.st_mode & 07777, 0660u);
}

// Random files of sections, keys, comments and stray lines with mixed line ends: a write changes
// the one key it names and nothing else a reader can see, and keeps every comment.
TEST_F(ProfileFileTest, WriteChangesOnlyItsKey) {
  std::mt19937 rng(20261212);
  const char* names[] = {"a", "B", "Gate", "gate", "Cam [1]", "x y"};
  auto pick = [&](auto& list) { return list[rng() % std::size(list)]; };
  const char* eols[] = {"\n", "\r\n"};
  for (int round = 0; round < 300; ++round) {
    std::string content;
    // Mostly one line-end style per file, sometimes both mixed.
    const char* fileEol = pick(eols);
    bool mixed = rng() % 3 == 0;
    for (int n = rng() % 12; n > 0; --n) {
      switch (rng() % 5) {
        case 0:
          content += std::string("[") + pick(names) + "]";
          break;
        case 1:
          content += std::string(pick(names)) + "=" + std::to_string(rng() % 100);
          break;
        case 2:
          content += "; note " + std::to_string(round);
          break;
        case 3:
          content += "stray";
          break;
        default:
          break;
      }
      content += mixed ? pick(eols) : fileEol;
    }
    if (rng() % 2) {  // no final line break
      if (content.ends_with('\n')) content.pop_back();
      if (content.ends_with('\r')) content.pop_back();
    }
    Put(content);
    std::vector<std::pair<std::string, std::string>> probes;
    for (const char* s : names)
      for (const char* k : names) probes.emplace_back(s, k);
    std::vector<std::optional<std::string>> before;
    for (const auto& [s, k] : probes) before.push_back(Read(s, k));

    std::string section = pick(names), key = pick(names), value = "v" + std::to_string(round);
    ASSERT_EQ(ProfileWrite(Path(), section, key, value), "");
    for (size_t i = 0; i < probes.size(); ++i) {
      const auto& [s, k] = probes[i];
      bool target = EqualNoCase(s, section) && EqualNoCase(k, key);
      EXPECT_EQ(Read(s, k), target ? std::optional<std::string>(value) : before[i])
          << "round " << round << " [" << s << "] " << k << " in:\n"
          << content;
    }
    std::string after = Content();
    for (size_t at = content.find("; note"); at != std::string::npos;
         at = content.find("; note", at + 1))
      EXPECT_NE(after.find(content.substr(at, content.find_first_of("\r\n", at) - at)),
                std::string::npos);
    if (!mixed) {
      std::string_view eol = fileEol;
      if (content.find('\n') == std::string::npos) eol = "\n";  // new files are written with LF
      size_t end = after.find("=" + value) + 1 + value.size();
      EXPECT_TRUE(end == after.size() || after.compare(end, eol.size(), eol) == 0)
          << testing::PrintToString(content) << " became " << testing::PrintToString(after);
    }
  }
}

}  // namespace
}  // namespace orvane
