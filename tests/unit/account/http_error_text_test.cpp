/*
 * Checks that HttpErrorText gives localized texts for status 0 and 401, fixed English phrases for
 * several known statuses, and "Undefined error" for any other status, including 404, 200 and -1.
 */
#include "account/http_error_text.h"

#include <gtest/gtest.h>

#include "base/l10n.h"
#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(HttpErrorText, TextsByStatus) {
  test::IsolatedEnvironment environment;
  // Folders and translations are set up after the isolated environment, so they use its fresh
  // folders and its English language.
  InitFolders();
  ResetL10n();
  const std::pair<int, std::string> cases[] = {
      {0, Text("newreg_status_internet_off")},
      {401, Text("newreg_status_auth_error")},
      {400, "Bad Request"},
      {403, "Access is denied"},
      {415, "Unsupported Media Type"},
      {500, "Internal Server Error"},
      {505, "HTTP Version Not Supported"},
      {404, "Undefined error"},
      {200, "Undefined error"},
      {-1, "Undefined error"},
  };
  for (const auto& [status, text] : cases) {
    EXPECT_EQ(HttpErrorText(status), text) << status;
  }
  // Guards against the status-0 case above passing only because both texts are empty.
  EXPECT_FALSE(HttpErrorText(0).empty());
}

}  // namespace
}  // namespace orvane
