/*
 * Drives the desktop list dialog through the IDesktopListView and IProgramFrame interfaces. OnShow
 * loads the password, the bound desktop id and the computer id, then either starts a fetch worker
 * that reads the account again or builds the list from the account already held in webService_.
 * Each worker runs RunAccountRead or RunDesktopBind on its own WebClient and posts the exchange
 * result and outcome to the dialog, which hands them back through OnWorkerResult to OnFetchResult
 * or OnBindResult. OK binds the chosen desktop when it differs from the bound one, saves the
 * binding and restarts the program; otherwise it closes the dialog. runningRequest_ is written
 * both on the window thread and by the worker threads.
 */
#include "account/desktop_list.h"

#include <charconv>

#include "account/remembered_password.h"
#include "base/codec.h"
#include "base/event_log.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "platform/computer_identifier.h"

namespace orvane {

namespace {

// Every line is tagged with the dialog's log source; the level defaults to information.
void Log(std::string_view message, int level = kLogInformation) {
  WriteLog(DesktopListLogic::kLogSource, message, level);
}

}  // namespace

// Zero bytes separate the parts so that different splits of the same characters give different
// input, e.g. e-mail "ab" with name "c" against e-mail "a" with name "bc". StartBind parses the
// decimal text back into a uint32_t, and SaveBinding writes it unchanged to the kCid setting.
std::string ComputeComputerId(const std::string& osId, const std::string& email,
                              const std::string& name) {
  std::string bytes = osId;
  bytes += '\0';
  bytes += email;
  bytes += '\0';
  bytes += name;
  return std::to_string(Crc32(bytes));
}

// osId_ is read once per logic object; OnShow derives the computer id from it on each showing, so
// changed e-mail or name settings are picked up.
DesktopListLogic::DesktopListLogic(WebServiceState& webService, IDesktopListView& view,
                                   IProgramFrame& frame)
    : webService_(webService), view_(view), frame_(frame) {
  Log("Show server list dialog");
  view_.ShowBusy(false);
  view_.SetStatusText({});
  osId_ = ComputerIdentifier();
}

// The dialog's destructor also calls Shutdown, so Shutdown runs twice when the dialog owns this
// object.
DesktopListLogic::~DesktopListLogic() {
  Shutdown();
}

// Both worker lambdas capture this, so the workers are stopped, with their transfers aborted,
// before the members they use go away.
void DesktopListLogic::Shutdown() {
  fetchWorker_.Stop(true);
  bindWorker_.Stop(true);
}

// Used for requests the user starts (OK, Refresh); OnWorkerResult does the reverse for every
// posted result.
void DesktopListLogic::Busy(bool on) {
  view_.ShowBusy(on);
  view_.SetOkEnabled(!on);
  view_.SetRefreshEnabled(!on);
}

// Order matters: the password, the bound desktop and the computer id are set before StartFetch
// copies them into the worker and before BuildList compares against boundDesktop_.
void DesktopListLogic::OnShow() {
  boundShown_ = false;
  // The password source wins; the remembered password is used only when the source is unset or
  // yields an empty string.
  password_ = passwordSource_ ? passwordSource_() : std::string();
  Log("Load config");
  if (password_.empty()) password_ = LoadRememberedPassword();
  boundDesktop_ = ReadSetting(cfg::kBoundDesktopId);
  computerId_ = ComputeComputerId(osId_, ReadSetting(cfg::kEmail), ReadSetting(cfg::kName));
  // fetchOnShow_ is set only by PrepareForMainWindow. Unlike Busy, this path leaves Refresh
  // enabled while the fetch runs.
  if (fetchOnShow_) {
    view_.ShowBusy(true);
    view_.SetOkEnabled(false);
    StartFetch();
  } else {
    BuildList();
  }
}

// runningRequest_ is set even when fetchWorker_.Recorded() reports true, in which case no new
// worker is started.
void DesktopListLogic::StartFetch() {
  runningRequest_ = kFetch;
  if (fetchWorker_.Recorded()) return;
  Log("Start getting servers");
  // Copies go into the lambda so the worker does not read members that the window thread may
  // change meanwhile.
  std::string id = webService_.account.userUniqueId;
  std::string password = password_;
  std::string bound = boundDesktop_;
  // The worker clears runningRequest_ itself; PostToDialog queues the result for the window
  // thread, where OnWorkerResult takes it.
  fetchWorker_.Start([this, id, password, bound] {
    WorkerResult r = RunAccountRead(webService_, fetchClient_, id, password, bound);
    runningRequest_ = kNoRequest;
    view_.PostToDialog(WM_SERVERLIST_RESULT, r.result, r.outcome);
  });
}

void DesktopListLogic::StopFetch(bool abortTransfer) {
  // The flag is cleared and the stop logged only when Stop reports that it stopped something.
  if (!fetchWorker_.Stop(abortTransfer)) return;
  runningRequest_ = kNoRequest;
  Log("Stop getting servers");
}

void DesktopListLogic::StartBind() {
  runningRequest_ = kBind;
  if (bindWorker_.Recorded()) return;
  Log("Start update server");
  uint32_t computerId = 0;
  // computerId_ holds decimal text; "4294967295" parses to the uint32_t maximum, while
  // "4294967296" is out of range and, like any text that fails to parse, leaves computerId at 0.
  std::from_chars(computerId_.data(), computerId_.data() + computerId_.size(), computerId);
  BindInput input{chosenDesktop_, password_, computerId, osId_};
  bindWorker_.Start([this, input] {
    WorkerResult r = RunDesktopBind(webService_, bindClient_, input);
    runningRequest_ = kNoRequest;
    view_.PostToDialog(WM_SERVERUPDATE_RESULT, r.result, r.outcome);
  });
}

void DesktopListLogic::StopBind(bool abortTransfer) {
  if (!bindWorker_.Stop(abortTransfer)) return;
  runningRequest_ = kNoRequest;
  Log("Stop update server");
}

// The busy state is reset for any code, so an unknown code still re-enables OK and Refresh.
void DesktopListLogic::OnWorkerResult(uint32_t code, int result, int outcome) {
  view_.SetStatusText({});
  view_.ShowBusy(false);
  view_.SetOkEnabled(true);
  view_.SetRefreshEnabled(true);
  if (code == WM_SERVERLIST_RESULT) {
    OnFetchResult(result, outcome);
  } else if (code == WM_SERVERUPDATE_RESULT) {
    OnBindResult(result, outcome);
  }
}

// On 200 the worker is stopped without abort and the RunAccountRead outcome picks the readiness;
// outcomes 1 to 4 rebuild the list.
void DesktopListLogic::OnFetchResult(int result, int outcome) {
  if (result == 200) {
    fetchWorker_.Stop(false);
    switch (outcome) {
      // An inactive account leaves desktopState_ unchanged, unlike outcomes 2 and 3.
      case 1:
        view_.SetStatusText(Text("newreg_status_account_inactive"));
        Log("Account is not activated");
        OfferAccountPage(view_, webService_, ORVANE_TEXT_KEY("newreg_msg_account_deactivated"),
                         BoxIcon::Warning);
        break;
      case 2:
        desktopState_ = kNotReady;
        Log("Current Desktop is not found in current account");
        break;
      case 3:
        view_.SetStatusText(Text("newreg_status_computername_inactive"));
        desktopState_ = kNotReady;
        Log("Server is not activated");
        OfferAccountPage(view_, webService_, ORVANE_TEXT_KEY("newreg_msg_computername_inactive"),
                         BoxIcon::Warning);
        break;
      case 4:
        desktopState_ = kReady;
        Log("Current Desktop is ready to use");
        break;
      // Outcome 0 or an unknown value leaves the list as it was.
      default:
        return;
    }
    BuildList();
    return;
  }
  // Any other result, including 0 for a failed exchange, stops the worker and hands the failure to
  // the shared reporter.
  StopFetch(false);
  ReportAccountReadFailure(kLogSource, result, webService_, view_, false);
}

void DesktopListLogic::OnBindResult(int result, int outcome) {
  // On 200 the RunDesktopBind outcome decides: 5 desktop inactive, 6 bound, anything else internal
  // error.
  if (result == 200) {
    bindWorker_.Stop(false);
    if (outcome == 5) {
      view_.SetStatusText(Text("newreg_status_computername_inactive"));
      Log("Desktop is not activated");
      OfferAccountPage(view_, webService_, ORVANE_TEXT_KEY("newreg_msg_computername_inactive"),
                       BoxIcon::Warning);
    } else if (outcome == 6) {
      // The program restarts only when every setting is written; otherwise the dialog stays open
      // with its buttons enabled.
      if (SaveBinding()) {
        Log("Binding current desktop was successful. Reboot");
        frame_.RestartProgram();
      } else {
        Log("Desktop binding", kLogError);
      }
    } else {
      view_.SetStatusText(Text("newreg_status_internal_error"));
      Log("Update server information error", kLogError);
    }
    return;
  }
  StopBind(false);
  // A 201 reply carries a system message in webService_, which is acted on before the
  // internal-error status is shown.
  if (result == 201) {
    ActOnSystemMessage(kLogSource, webService_.systemMessage, view_);
    std::string status = Text("newreg_status_internal_error");
    view_.SetStatusText(status);
    Log(status + ". Update server information error", kLogError);
  } else if (result == 404 || result == 409) {
    Log("Update server information error", kLogError);
    view_.SetStatusText(Text("newreg_status_computername_conflict"));
    OfferAccountPage(view_, webService_, ORVANE_TEXT_KEY("newreg_msg_computername_conflict"),
                     BoxIcon::Error);
  } else {
    view_.SetStatusText(FailureStatusText(webService_));
    Log(FailureLogText(webService_), kLogError);
  }
}

// selected and entryIds_ index the active desktops only, in the order ShowDesktops gives radio
// button ids, so a selected id maps straight to a desktop id.
void DesktopListLogic::BuildList() {
  Log("Make server list");
  DesktopChoice choice;
  entryIds_.clear();
  const DesktopList& desktops = webService_.account.desktops;
  const DesktopInfo* bound = desktops.FindDesktop(boundDesktop_);
  bool haveDesktops = !desktops.Empty();
  view_.SetOkEnabled(haveDesktops);
  if (!haveDesktops) choice.information = Text("newreg_info_computernames_no_computernames");
  for (const DesktopInfo& desktop : desktops) {
    if (desktop.activated) {
      // E.g. active A, inactive B, active C with C bound gives selected 1, the index of C among
      // the active entries.
      if (bound && bound->desktopId == desktop.desktopId) {
        choice.selected = int(choice.active.size());
        boundShown_ = true;
      }
      choice.active.push_back({desktop.desktopName, desktop.desktopId});
    } else {
      choice.inactiveLines.push_back(desktop.desktopName);
    }
  }
  // The no-active text applies only when desktops exist, so it never replaces the no-desktops
  // text.
  if (choice.active.empty() && haveDesktops) {
    choice.information = Text("newreg_info_computernames_no_active");
  }
  // The inactive tab always gets at least one line.
  if (choice.inactiveLines.empty()) {
    choice.inactiveLines.push_back(Text("newreg_info_computernames_no_inactive"));
  }
  bool offerPage = false;
  // boundShown_ is reset only in OnShow, so after a Refresh a bound desktop found earlier in the
  // same showing still counts. When it is not shown, start-up mode preselects the first active
  // desktop and any other mode asks, after the list is shown, whether to open the account page.
  if (!boundShown_) {
    if (mode_ == kStartUp) {
      if (!choice.active.empty()) choice.selected = 0;
    } else {
      offerPage = true;
    }
  }
  for (const auto& entry : choice.active) entryIds_.push_back(entry.desktopId);
  view_.ShowDesktops(choice);
  if (offerPage) {
    if (view_.AskUser(Text("newreg_msg_computername_inactive"), BoxIcon::Information,
                      BoxButtons::OkCancel)) {
      view_.OpenPage(AccountPage(webService_));
    }
  }
}

void DesktopListLogic::OnOk() {
  int selected = view_.SelectedEntry();
  // SelectedEntry gives -1 when no entry is checked, which lands here as well as any index past
  // entryIds_.
  if (selected < 0 || size_t(selected) >= entryIds_.size()) {
    view_.AskUser(Text("newreg_info_computernames_no_computernames"), BoxIcon::Information,
                  BoxButtons::Ok);
    return;
  }
  chosenDesktop_ = entryIds_[size_t(selected)];
  // A different desktop needs a bind request; the dialog stays open until the bind result restarts
  // the program.
  if (chosenDesktop_ != boundDesktop_) {
    StopBind(true);
    Busy(true);
    StartBind();
    return;
  }
  // Keeping the bound desktop closes the dialog. Outside main window mode the mode becomes
  // kConfirmed first, so OnClose, which runs during CloseDialog, does not end the program.
  if (mode_ != kFromMainWindow) {
    mode_ = kConfirmed;
    frame_.StartServiceLink();
  }
  view_.CloseDialog();
}

void DesktopListLogic::OnRefresh() {
  // The running fetch is aborted before a new one starts.
  StopFetch(true);
  Busy(true);
  StartFetch();
}

// Values come from webService_.desktopInfo. Each write runs only while error is empty, so the
// first failure skips the remaining settings.
bool DesktopListLogic::SaveBinding() {
  Log("Update config");
  const DesktopInfo& desktop = webService_.desktopInfo;
  std::string error = WriteSetting(cfg::kBoundDesktopName, desktop.desktopName);
  if (error.empty()) error = WriteSetting(cfg::kBoundDesktopId, desktop.desktopId);
  if (error.empty()) error = WriteSetting(cfg::kGate, cfg::kCn.key, desktop.computerNumber);
  if (error.empty()) error = WriteSetting(cfg::kGateId, desktop.desktopSignature);
  if (error.empty()) error = WriteSetting(cfg::kCid, computerId_);
  if (error.empty()) return true;
  Log("Update config", kLogError);
  return false;
}

void DesktopListLogic::OnLogout() {
  // Only a Yes answer goes on; the remembered password is forgotten only after the account config
  // is cleared.
  if (!view_.AskUser(Text("newreg_logout_promt"), BoxIcon::Question, BoxButtons::YesNo)) return;
  if (ClearAccountConfig()) {
    ForgetRememberedPassword();
    frame_.RestartProgram();
  } else {
    Log("Failure to remove an existing account", kLogError);
  }
}

// In start-up mode closing the list ends the program; both workers are aborted first in every
// mode.
void DesktopListLogic::OnClose() {
  StopFetch(true);
  StopBind(true);
  Log("Close server list dialog");
  if (mode_ == kStartUp) frame_.EndProgram();
}

}  // namespace orvane
