// A storage folder saved on the general options page is where the restarted service records.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/settings.h"
#include "options/general_options.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/service_session.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Starts the real service on one free port and opens a command session to it; StopService then
// StartService restart it on the same port and environment.
class StorageFolderTest : public ::testing::Test {
 protected:
  StorageFolderTest() {
    // Set before InitFolders so that the folders it resolves fall inside the temp dir.
    setenv("XDG_CONFIG_HOME", config_.str().c_str(), 1);
    InitFolders();
  }

  void StartService() {
    service_ = std::make_unique<test::ServiceProcess>(port_);
    ASSERT_TRUE(service_->listening());
    session_ = std::make_unique<ServiceSession>(port_);
    ASSERT_TRUE(session_->Open());
  }
  void StopService() {
    // The session is dropped first, so it closes while the service is still running.
    session_.reset();
    service_.reset();
  }
  void Send(const std::string& command) {
    std::string reply;
    uint8_t type = 0;
    EXPECT_TRUE(session_->Execute(command, reply, type)) << command;
  }
  // Counts only .mkv files; a folder that does not exist yet counts as 0, because the error_code
  // overload gives an empty iteration instead of throwing.
  static size_t Recordings(const fs::path& folder) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      n += entry.path().extension() == ".mkv";
    return n;
  }
  // Records until a file appears in `folder`, then stops.
  bool RecordsInto(const fs::path& folder) {
    Send(ManualRecording(true));
    const bool recorded = test::WaitFor([&] { return Recordings(folder) > 0; });
    // Recording is switched off even when no file appeared, so the service is idle for the next
    // step.
    Send(ManualRecording(false));
    return recorded;
  }

  test::IsolatedEnvironment env_;
  test::TempDir config_;
  uint16_t port_ = test::FreePort();
  std::unique_ptr<test::ServiceProcess> service_;
  std::unique_ptr<ServiceSession> session_;
};

TEST_F(StorageFolderTest, TheRestartedServiceRecordsIntoTheSavedFolder) {
  StartService();
  // The stored folder ends in a slash, as the last check shows; it is stripped to match the
  // options page's value.
  const fs::path first = WithoutTrailingSlash(ReadSetting(cfg::kVideoDir));
  ASSERT_FALSE(first.empty()) << "the service makes its folder known";
  ASSERT_TRUE(RecordsInto(first));

  const fs::path chosen = env_.appdata().path() / "elsewhere" / "records";
  const GeneralOptions loaded = LoadGeneralOptions("/opt/orvane/orvane");
  EXPECT_EQ(loaded.storageFolder, first.string());
  GeneralOptions shown = loaded;
  shown.storageFolder = chosen.string();
  shown.storageDays = 30;
  ASSERT_EQ(ValidateGeneral(loaded, shown).field, GeneralProblem::kNone);
  bool restart = false;
  std::string error;
  ASSERT_TRUE(SaveGeneral(loaded, shown, "/opt/orvane/orvane", restart, error)) << error;
  // A new storage folder needs a restart, which the test then does itself.
  ASSERT_TRUE(restart);

  StopService();
  // Counted after the stop so that files finished at shutdown are included; this count must not
  // grow after the restart.
  const size_t before = Recordings(first);
  StartService();
  EXPECT_TRUE(RecordsInto(chosen));
  EXPECT_EQ(Recordings(first), before);
  EXPECT_EQ(ReadSetting(cfg::kVideoDir), chosen.string() + "/");
  EXPECT_EQ(ReadSetting(cfg::kExpireDays), 30);
}

}  // namespace
}  // namespace orvane
