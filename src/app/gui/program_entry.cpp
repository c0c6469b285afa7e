#include "app/gui/program_entry.h"

#include <QApplication>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "account/gui/desktop_list_dialog.h"
#include "account/gui/registration_check_dialog.h"
#include "account/gui/secret_service_keyring.h"
#include "account/gui/sign_in_dialog.h"
#include "account/remembered_password.h"
#include "account/web_service_state.h"
#include "app/command_line.h"
#include "app/gui/account_pages_setup.h"
#include "app/gui/options_setup.h"
#include "app/gui/panel_application.h"
#include "app/gui/preview_setup.h"
#include "app/gui/recordings_setup.h"
#include "app/gui/scheduler_setup.h"
#include "app/gui/start_switches.h"
#include "app/gui/updates_setup.h"
#include "app/process_control.h"
#include "app/startup_decision.h"
#include "base/event_log.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/skin.h"
#include "cameras/gui/cameras_page.h"
#include "mainwindow/gui/main_window.h"
#include "options/gui/connection_options_page.h"
#include "preview/gui/preview_panel.h"
#include "widgets/language_switch.h"

namespace orvane {

namespace {

// The account windows of the start-up decision, each shown modally; a missing one stops the
// decision, and the main window then runs without a service link until the desktop list starts it.
struct StartupDialogs : IStartupDialogs {
  std::function<int()> accountCheck, signIn, desktopList;
  const PanelApplication* panel = nullptr;

  int Run(const std::function<int()>& dialog) {
    // A dialog that ended the program leaves every event loop; nothing more may be shown.
    if (!dialog || panel->ending()) return 0;
    int outcome = dialog();
    return panel->ending() ? 0 : outcome;
  }
  int RunAccountCheck() override { return Run(accountCheck); }
  int RunSignIn() override { return Run(signIn); }
  int RunDesktopList() override { return Run(desktopList); }
};

}  // namespace

int RunControlPanel(QApplication& app, int argc, char** argv) {
  InitFolders();
  LogFileRefusals();
  // The toolkit has just taken the user's locale; numbers are written and read with "." always.
  UseDotDecimalSeparator();
  L10n();
  LoadToolkitTranslation();
  Skin().LoadSkin();
  // The remembered account password lives in the user's keyring when one answers.
  static SecretServiceKeyring keyring;
  UseKeyring(&keyring);

  StartSwitch start = ParseStartSwitch(argc, argv);
  if (IsOneShotSwitch(start)) return RunOneShotSwitch(start);

  PanelInstance instance;
  if (!instance.ClaimSingleInstance()) return 0;
  instance.WaitForRestartHandOver();

  PanelApplication panel(instance, argc > 1 && argv[1] ? argv[1] : "",
                         ProgramFolder() + kServiceProgramName);
  // Window titles are complete as they are: an empty display name keeps the platform from
  // appending the program's name to each ("Orvane - Registration — Orvane").
  QApplication::setApplicationDisplayName(QString());

  // The web-service client and the account windows, made after the main window; the main
  // window's hooks reach them once they exist.
  WebServiceState webService(ReadSetting(cfg::kRegService));
  std::unique_ptr<SignInDialog> signIn;
  std::unique_ptr<RegistrationCheckDialog> check;
  std::unique_ptr<DesktopListDialog> desktops;

  MainWindowHooks hooks;
  PreviewSetup preview(hooks);
  RecordingsSetup recordings(hooks, preview,
                             [&panel](const std::string& command) { panel.Enqueue(command); });
  UpdatesSetup updates(hooks, [&panel](const std::string& command) { panel.Enqueue(command); });
  OptionsSetup options(
      hooks, [&panel](const std::string& command) { panel.Enqueue(command); },
      [&panel] { return panel.status(); });
  SchedulerSetup scheduler(
      hooks, [&panel] { return panel.status(); },
      [&panel](const std::string& command) { panel.Enqueue(command); });
  AccountPagesSetup accountPages(
      hooks, [&panel] { return panel.status(); },
      [&panel](const std::string& command) { panel.Enqueue(command); });
  hooks.findDesktopName = [&webService](const std::string& id) -> std::optional<std::string> {
    const DesktopInfo* desktop = webService.account.desktops.FindDesktop(id);
    if (!desktop) return std::nullopt;
    return desktop->desktopName;
  };
  hooks.showDesktopList = [&desktops] {
    if (!desktops) return;
    desktops->logic().PrepareForMainWindow();
    desktops->exec();
  };
  hooks.raiseAccountDialog = [&] {
    for (QDialog* dialog :
         {static_cast<QDialog*>(check.get()), static_cast<QDialog*>(desktops.get()),
          static_cast<QDialog*>(signIn.get())}) {
      if (dialog && dialog->isVisible()) {
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
      }
    }
  };
  MainWindow mainWindow(&panel, hooks);
  preview.PlaceIn(mainWindow.PreviewArea());
  options.SetMainWindow(&mainWindow, &mainWindow);
  scheduler.SetMainWindow(&mainWindow);
  panel.SetMainWindow(&mainWindow);
  updates.CreateWindows(&mainWindow);
  recordings.CreateProgressWindow(&mainWindow);
  panel.SetLinkStartedHandler([&panel, &preview, &recordings] {
    preview.ConnectServiceLink(panel.composer(), panel.status(), panel.poller(), &panel.gate());
    recordings.ConnectServiceLink(panel.composer(), panel.status(), panel.poller(), &panel.gate());
  });
  // The account windows open the connection settings, where the account service address is set;
  // saving another address signs out and starts the panel afresh against that service.
  AccountDialogBase::SetConnectionOpener([&hooks] {
    if (hooks.openOptions) hooks.openOptions(false);
  });
  ConnectionOptionsPage::SetSignOut([&panel] {
    WriteLog("Main App", "The account service address changed: sign out and restart",
             kLogInformation);
    if (ClearAccountConfig()) ForgetRememberedPassword();
    panel.RestartProgram();
  });
  signIn = std::make_unique<SignInDialog>(webService, panel);
  check = std::make_unique<RegistrationCheckDialog>(webService, panel);
  desktops = std::make_unique<DesktopListDialog>(webService, panel);
  desktops->logic().SetPasswordSource([&signIn] { return signIn->PasswordBoxText(); });
  mainWindow.RegisterWindow();
  mainWindow.EnableHotKeys(false);

  StartupDialogs dialogs;
  dialogs.panel = &panel;
  dialogs.accountCheck = [&check] {
    check->exec();
    return static_cast<int>(check->checkResult());
  };
  dialogs.signIn = [&signIn] {
    signIn->exec();
    return static_cast<int>(signIn->signInResult());
  };
  // The desktop list starts the service link itself when the user confirms the bound desktop.
  dialogs.desktopList = [&desktops] {
    desktops->logic().SetMode(DesktopListLogic::kStartUp);
    desktops->exec();
    return 0;
  };
  // A failure of the decision leaves the main window running without a service link.
  try {
    RunStartupDecision(IsValidEmail(ReadSetting(cfg::kEmail)), dialogs,
                       [&panel] { panel.StartServiceLink(); });
  } catch (const std::exception& error) {
    WriteLog("Main App", std::string("Start-up account check failed: ") + error.what(), kLogError);
  }

  int code = 0;
  if (!panel.ending()) code = app.exec();
  panel.StopPoller();
  instance.ReleaseSingleInstance();
  return code;
}

}  // namespace orvane
