#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/desktop_list.h"
#include "account/program_frame.h"
#include "account/sign_in.h"
#include "support/wait_for.h"

namespace orvane::test {

// Records what the account dialogs' logic asks of the program frame.
struct SpyFrame : IProgramFrame {
  int restarts = 0;
  int serviceLinks = 0;
  int ends = 0;
  void RestartProgram() override { ++restarts; }
  void StartServiceLink() override { ++serviceLinks; }
  void EndProgram() override { ++ends; }
};

// A window of an account dialog without a toolkit: it keeps what the logic shows, answers message
// boxes with OK, and holds the result a worker posts until the test hands it to the logic, as the
// window thread would.
class SpyDialogView : public virtual IAccountDialogView {
 public:
  struct Posted {
    uint32_t code;
    int result;
    int outcome;
  };

  void SetStatusText(const std::string& text) override { status = text; }
  void ShowBusy(bool on) override { busy = on; }
  bool AskUser(const std::string& text, BoxIcon, BoxButtons) override {
    boxes.push_back(text);
    return true;
  }
  void OpenPage(const std::string& address) override { pages.push_back(address); }
  void CloseDialog() override { closed = true; }
  void PostToDialog(uint32_t code, int result, int outcome) override {
    std::lock_guard lock(mutex_);
    posted_ = Posted{code, result, outcome};
  }

  // Waits for the worker's result and takes it.
  std::optional<Posted> TakePosted() {
    std::optional<Posted> taken;
    WaitFor(
        [&] {
          std::lock_guard lock(mutex_);
          taken.swap(posted_);
          return taken.has_value();
        },
        2 * kDeadline);
    return taken;
  }

  std::string status;
  bool busy = false;
  bool closed = false;
  std::vector<std::string> boxes;
  std::vector<std::string> pages;

 private:
  std::mutex mutex_;
  std::optional<Posted> posted_;
};

class SpySignInView : public SpyDialogView, public ISignInView {
 public:
  std::string Email() const override { return email; }
  void SetEmail(const std::string& text) override { email = text; }
  std::string Password() const override { return password; }
  void SetPassword(const std::string& text) override { password = text; }
  bool RememberPassword() const override { return remember; }
  void SetRememberPassword(bool on) override { remember = on; }
  void SetOkEnabled(bool on) override { okEnabled = on; }
  void FocusEmail() override {}

  std::string email, password;
  bool remember = true;
  bool okEnabled = false;
};

class SpyDesktopListView : public SpyDialogView, public IDesktopListView {
 public:
  void ShowDesktops(const DesktopChoice& shown) override { choice = shown; }
  int SelectedEntry() const override { return choice.selected; }
  void SetOkEnabled(bool on) override { okEnabled = on; }
  void SetRefreshEnabled(bool on) override { refreshEnabled = on; }

  DesktopChoice choice;
  bool okEnabled = false;
  bool refreshEnabled = false;
};

}  // namespace orvane::test
