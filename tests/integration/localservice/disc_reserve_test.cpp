// The free space the real service keeps on the disc of its recordings. A disc cannot be filled
// here without rights to mount a small one, so the reserve is set larger than the disc: the service
// then finds it short at every look and deletes every recording it may.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "recording/recording_names.h"
#include "support/live_service.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DiscReserveServiceTest : public ::testing::Test, protected test::LiveService {
 protected:
  DiscReserveServiceTest() { InitFolders(); }

  std::string Log() const { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); }
  // Recordings of the service's own, begun since the test started.
  std::vector<fs::path> NewRecordings() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const auto parsed = ParseRecordingFileName(entry.path().filename().string());
      if (parsed && FromLocalStamp(parsed->start) >= started_) found.push_back(entry.path());
    }
    return found;
  }

  test::IsolatedEnvironment env_;
  fs::path folder_ = env_.dataFolder() / "rec";
  const std::chrono::system_clock::time_point started_ =
      std::chrono::system_clock::now() - std::chrono::seconds(1);
};

TEST_F(DiscReserveServiceTest, TheOldestRecordingsGoOthersStayAndRecordingGoesOn) {
  fs::create_directories(folder_);
  WriteSetting(cfg::kVideoDir, folder_.string() + "/");
  WriteSetting(cfg::kReserveMb, INT_MAX);
  // Three minutes recorded yesterday (within the days kept), and files that are not the service's
  // to delete.
  const auto yesterday = std::chrono::system_clock::now() - 24h;
  std::vector<std::string> old;
  for (int minute = 0; minute < 3; ++minute) {
    old.push_back(FormatRecordingFileName(ToLocalStamp(yesterday + minute * 1min), 1));
  }
  const std::string stem = old[0].substr(0, old[0].size() - 4);  // "YYYYMMDDhhmmss_1"
  const std::vector<std::string> others = {"holiday.mp4", "notes.txt", stem + ".mkv.part",
                                           stem + "_1.mkv"};
  const auto put = [this](const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  };
  for (const std::string& name : old) put(name, "a minute");
  for (const std::string& name : others) put(name, "not a recording");
  const test::TempDir elsewhere;
  elsewhere.write("precious.mkv", "someone's film");
  const std::string link = FormatRecordingFileName(ToLocalStamp(yesterday - 1h), 1);
  ASSERT_EQ(symlink((elsewhere / "precious.mkv").c_str(), (folder_ / link).c_str()), 0);

  StartService();
  Exchange("PV10");
  ASSERT_TRUE(test::WaitFor([&] {
    for (const std::string& name : old) {
      if (fs::exists(folder_ / name)) return false;
    }
    return !NewRecordings().empty();
  })) << Log();
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(folder_ / name)) << name;
  EXPECT_TRUE(fs::is_symlink(folder_ / link));
  EXPECT_EQ(elsewhere.read("precious.mkv"), "someone's film");

  // The log names what went and why; once nothing of the service's is left to delete, it says so
  // once.
  ASSERT_TRUE(test::WaitFor([&] {
    return Log().find("and no older recording is left to delete") != std::string::npos;
  })) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("under the reserve of " + std::to_string(INT_MAX) +
                     ".0 MB: deleted the 3 "
                     "oldest recording files (" +
                     old[0] + " to " + old[2]),
            std::string::npos)
      << log;
  // The tray is told once.
  std::vector<std::string> notices;
  for (std::string message = Exchange("PP"); !message.empty(); message = Exchange("PP")) {
    if (message.find("The disc of the recordings is almost full") != std::string::npos) {
      notices.push_back(message);
    }
  }
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("POPUP: icoW"), std::string::npos) << notices[0];

  // Recording goes on into the newest minute.
  const fs::path newest = NewRecordings().back();
  const uintmax_t size = fs::file_size(newest);
  EXPECT_TRUE(test::WaitFor([&] {
    std::error_code error;
    return fs::file_size(newest, error) > size || NewRecordings().back() != newest;
  }));
  Exchange("PV00");
}

}  // namespace
}  // namespace orvane
