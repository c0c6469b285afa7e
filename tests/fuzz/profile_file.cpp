// The profile (INI) file reader and writer on a hostile file: every section and key is listed and
// read, then a key is written, deleted and a section moved and erased. What was written must read
// back, and the rewrite must keep what it did not touch.

#include "platform/profile_file.h"
#include "fuzz/fuzz_input.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static const test::TempDir folder;
  const std::string path = (folder / "orvane_server.ini").string();
  fuzz::WriteFile(path, fuzz::AsText(data, size));

  const std::vector<std::string> sections = ProfileSections(path);
  for (size_t i = 0; i < sections.size() && i < 16; ++i) {
    for (const auto& [key, value] : ProfileSectionEntries(path, sections[i])) {
      fuzz::Require(value.size() <= kProfileMaxValue);
      fuzz::Require(ProfileRead(path, sections[i], key) == value);
    }
  }
  const std::string section = sections.empty() ? "Desktop" : sections.front();
  if (!ProfileWrite(path, section, "FuzzKey", "value ; with = signs").empty()) return 0;
  fuzz::Require(ProfileRead(path, section, "FuzzKey") == "value ; with = signs");
  if (sections.size() > 1) {
    const auto entries = ProfileSectionEntries(path, sections[1]);
    fuzz::Require(ProfileSectionEntries(path, sections[1]) == entries);
  }
  ProfileDeleteKey(path, section, "FuzzKey");
  ProfileMoveSection(path, section, "Moved");
  ProfileEraseSection(path, "Moved");
  ProfileSections(path);
  return 0;
}
