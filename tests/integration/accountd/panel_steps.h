#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "account/desktop_list.h"
#include "account/registration_check.h"
#include "account/sign_in.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "support/account_service.h"
#include "support/spy_account_views.h"
#include "support/temp_dir.h"

namespace orvane::test {

constexpr const char* kEmail = "ann@home.example";
constexpr const char* kPassword = "ann's long secret 7";

// The real orvane_accountd with Ann's account and the desktops Home and Shop, serving; the panel's
// data folder isolated and pointed at the service through [Gate] RegService, and the service's own
// certificate trusted through ORVANE_CA_FILE, as a user sets them up.
class AccountServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ASSERT_TRUE(service_.AddAccount(kEmail, kPassword));
    ASSERT_TRUE(service_.AddDesktop(kEmail, "Home"));
    ASSERT_TRUE(service_.AddDesktop(kEmail, "Shop"));
    service_.Start();
    setenv("ORVANE_CA_FILE", service_.certificate().c_str(), 1);
    ASSERT_EQ(WriteSetting(cfg::kRegService, service_.baseUrl()), "");
  }
  void TearDown() override { unsetenv("ORVANE_CA_FILE"); }

  // The sign-in dialog's logic with the e-mail and password typed and OK pressed; returns its
  // result after the window closed.
  uint8_t SignIn(WebServiceState& webService, const std::string& password = kPassword) {
    SpySignInView view;
    orvane::SignIn dialog(webService, view, frame_);
    dialog.OnShow();
    view.email = kEmail;
    view.password = password;
    dialog.OnEdit();
    dialog.OnOk();
    auto posted = view.TakePosted();
    EXPECT_TRUE(posted.has_value());
    if (!posted) return 0;
    EXPECT_EQ(posted->code, WM_AUTH_RESULT);
    dialog.OnWorkerResult(posted->result, posted->outcome);
    if (view.closed) dialog.OnClose();
    lastStatus_ = view.status;
    return dialog.result();
  }

  // The desktop list at start-up with the first active desktop preselected, OK pressed; returns the
  // bind result as the dialog saw it.
  SpyDialogView::Posted BindFirstDesktop(WebServiceState& webService) {
    SpyDesktopListView view;
    DesktopListLogic dialog(webService, view, frame_);
    dialog.SetPasswordSource([] { return std::string(kPassword); });
    dialog.OnShow();
    EXPECT_EQ(view.choice.selected, 0);
    dialog.OnOk();
    auto posted = view.TakePosted();
    EXPECT_TRUE(posted.has_value());
    if (!posted) return {};
    dialog.OnWorkerResult(posted->code, posted->result, posted->outcome);
    lastStatus_ = view.status;
    return *posted;
  }

  // The start-up account check of the next start of the panel; its result.
  uint8_t StartUpCheck() {
    WebServiceState webService(ReadSetting(cfg::kRegService));
    SpyDialogView view;
    RegistrationCheck check(webService, view, frame_);
    check.OnShow();
    auto posted = view.TakePosted();
    EXPECT_TRUE(posted.has_value());
    if (posted) check.OnWorkerResult(posted->result, posted->outcome);
    return check.checkResult();
  }

  // Every file of the folder, whole.
  static std::string FolderBytes(const std::filesystem::path& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }

  IsolatedEnvironment environment_;
  AccountService service_;
  SpyFrame frame_;
  std::string lastStatus_;
};

}  // namespace orvane::test
