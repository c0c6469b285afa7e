#pragma once

#include <QDialog>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>

#include "account/gui/account_dialog_base.h"
#include "account/program_frame.h"
#include "account/web_service_state.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "support/spy_account_views.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/web_double.h"
#include "widgets/message_boxes.h"

namespace orvane::test {

inline std::string AccountsFixture() {
  std::ifstream in(std::string(ORVANE_TEST_DATA) + "/account/test_accounts.json");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Isolated settings and log, the online-service double on loopback, message boxes that never block
// and pages that are recorded instead of opened.
class AccountDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ResetL10n();
    WebDouble::TrustTestCa();
    service_ = std::make_unique<WebDouble>(AccountsFixture());
    webService_ = std::make_unique<WebServiceState>(service_->baseUrl());
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
    AccountDialogBase::SetPageOpener([this](const QString& url) { pages_ << url; });
  }
  void TearDown() override {
    AccountDialogBase::SetPageOpener(nullptr);
    MessageBoxes::ClearTestState();
  }

  // Waits (generously) until the condition holds, handling window events meanwhile.
  static bool WaitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, test::kDeadlineMs);
  }
  // Waits until the dialog is no longer busy with a request.
  static bool Settled(const AccountDialogBase& dialog) {
    return WaitFor([&] { return !dialog.busyShown(); });
  }

  std::string Log() const {
    std::ifstream in(LogFilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Logged(const std::string& level, const std::string& source,
              const std::string& message) const {
    return Log().find(level + "\t\t" + source + " - " + message + "\r\n") != std::string::npos;
  }
  std::string Ini() const {
    std::ifstream in(SharedSettingsPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The texts of the message boxes shown so far.
  static QStringList Boxes() {
    QStringList texts;
    for (const auto& shown : MessageBoxes::History()) texts << shown.text;
    return texts;
  }
  static QString T(const char* key) { return QString::fromUtf8(Text(key)); }

  IsolatedEnvironment environment_;
  std::unique_ptr<WebDouble> service_;
  std::unique_ptr<WebServiceState> webService_;
  SpyFrame frame_;
  QStringList pages_;
};

}  // namespace orvane::test
