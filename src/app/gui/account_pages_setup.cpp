/*
 * Fills main window hooks that build the registration and viewer password pages and that ask
 * whether the viewer account needs a password. Each hook looks up the status tracker when it is
 * called, because the tracker exists only after the service link starts. The hooks capture this
 * object, so it must outlive every call of them.
 */
#include "app/gui/account_pages_setup.h"

#include "account/gui/registration_page.h"
#include "account/gui/viewer_password_page.h"
#include "account/remembered_password.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "servicelink/status_tracker.h"

namespace orvane {

AccountPagesSetup::AccountPagesSetup(MainWindowHooks& hooks, StatusSource status,
                                     CommandSink enqueue)
    : status_(std::move(status)), enqueue_(std::move(enqueue)) {
  hooks.createRegistrationFrame = [this](QWidget* sheet, IMainWindowLink* owner) -> PageFrame* {
    // The registration page gets this check, not the tracker, so it can ask later whether a
    // tracker exists and is usable.
    auto usable = [this] {
      const StatusTracker* tracker = status_();
      return tracker != nullptr && tracker->IsUsable();
    };
    return new RegistrationPage(sheet, owner, usable, enqueue_);
  };
  hooks.createAccountFrame = [this](QWidget* sheet, IMainWindowLink* owner) -> PageFrame* {
    StatusTracker* tracker = status_();
    // Before the service link starts, no account page is made.
    if (tracker == nullptr) return nullptr;
    return new ViewerPasswordPage(sheet, owner, tracker->Viewer(), enqueue_);
  };
  hooks.localUserNeedsSignIn = [this] {
    StatusTracker* tracker = status_();
    if (tracker == nullptr) return false;
    // The service may have written or, at sign-out, erased the record since the last look.
    tracker->Viewer().Load();
    return !tracker->Viewer().HasPassword();
  };
  hooks.forgetAccountPassword = [] { ForgetRememberedPassword(); };
}

}  // namespace orvane
