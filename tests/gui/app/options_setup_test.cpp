// The options dialog as the program joins it to the main window, with the real local service: a
// storage folder saved there restarts the service, which then records into that folder.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/gui/options_setup.h"
#include "app/gui/panel_application.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "options/gui/general_options_page.h"
#include "options/gui/options_dialog.h"
#include "servicelink/command_catalogue.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Counts the .mkv files directly inside the folder. Through the error_code overload, a folder that
// does not exist yet gives 0 instead of throwing, so the wait below keeps polling until the
// service creates the folder.
size_t Recordings(const fs::path& folder) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    n += entry.path().extension() == ".mkv";
  return n;
}

TEST(OptionsSetupTest, ASavedStorageFolderRestartsTheServiceWhichRecordsThere) {
  test::IsolatedEnvironment env;
  test::TempDir config;
  // Both variables are set before InitFolders and before the service starts: configuration goes to
  // an empty temporary folder and the service listens on a free port.
  setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
  setenv("ORVANE_SERVICE_PORT", std::to_string(test::FreePort()).c_str(), 1);
  InitFolders();
  MessageBoxes::SetTestMode(true);
  // Clears boxes recorded by earlier tests so that none of them count here.
  MessageBoxes::ClearTestState();

  PanelInstance instance;
  PanelApplication panel(instance, "", ORVANE_BINARY_DIR "/bin/orvane_server");
  MainWindowHooks hooks;
  OptionsSetup options(
      hooks, [&panel](const std::string& command) { panel.Enqueue(command); },
      [&panel] { return panel.status(); });
  MainWindow window(&panel, hooks);
  options.SetMainWindow(&window, &window);
  panel.SetMainWindow(&window);
  panel.StartServiceLink();
  const QString onLine = QString::fromStdString(Text("sta_6")).trimmed();
  auto online = [&] { return window.StatusText(0).trimmed() == onLine; };
  // Column 0 of the status bar shows the localized on-line text only once the service answers; on
  // failure the current text is printed.
  ASSERT_TRUE(QTest::qWaitFor(online, test::kDeadlineMs)) << window.StatusText(0).toStdString();
  // The first pid is kept so that a restarted service can be told apart from the original.
  const pid_t first = panel.service().process().pid();

  // The user opens Options, picks another folder and saves.
  const fs::path chosen = env.appdata().path() / "records";
  // The zero-delay timer fires only once the event loop runs, which happens after
  // openOptions(true) below has opened the dialog.
  QTimer::singleShot(0, [&] {
    OptionsDialog* dialog = options.dialog();
    ASSERT_NE(dialog, nullptr);
    auto* general = dynamic_cast<GeneralOptionsPage*>(dialog->Page(OptionsDialog::kGeneral));
    ASSERT_NE(general, nullptr);
    general->SetStorageFolder(QString::fromStdString(chosen.string()));
    dialog->SaveClicked();
  });
  hooks.openOptions(true);
  // The folder is saved with a trailing slash, so ".../records" is read back as ".../records/".
  EXPECT_EQ(ReadSetting(cfg::kVideoDir), chosen.string() + "/");

  // A new pid alone is not enough, so the status must also be back on-line. The deadline is
  // doubled because the service both stops and starts.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.service().process().pid() != first && online(); },
                              2 * test::kDeadlineMs))
      << "the service was not restarted";
  panel.Enqueue(ManualRecording(true));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Recordings(chosen) > 0; }, test::kDeadlineMs));
  panel.Enqueue(ManualRecording(false));

  // Ends the service before the panel and window go, and clears the port so that later tests pick
  // their own.
  panel.StopLocalService(false);
  MessageBoxes::SetTestMode(false);
  unsetenv("ORVANE_SERVICE_PORT");
}

}  // namespace
}  // namespace orvane
