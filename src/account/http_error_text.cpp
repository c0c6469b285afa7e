#include "account/http_error_text.h"

#include "base/l10n.h"

namespace orvane {

namespace {

struct HttpErrorRow {
  int status;
  const char* key;   // language key, or null for a fixed text
  const char* text;  // the fixed text, or the text used while the language has none
};

constexpr HttpErrorRow kHttpErrors[] = {
    {0, ORVANE_TEXT_KEY("newreg_status_internet_off"),
     "Can't connect, check your Internet connection"},
    {400, nullptr, "Bad Request"},
    {401, ORVANE_TEXT_KEY("newreg_status_auth_error"), "Authorization error"},
    {403, nullptr, "Access is denied"},
    {415, nullptr, "Unsupported Media Type"},
    {500, nullptr, "Internal Server Error"},
    {505, nullptr, "HTTP Version Not Supported"},
};

}  // namespace

std::string HttpErrorText(int status) {
  for (const HttpErrorRow& row : kHttpErrors) {
    if (row.status != status) continue;
    if (row.key) {
      std::string text = Text(row.key);
      if (!text.empty()) return text;
    }
    return row.text;
  }
  return "Undefined error";
}

}  // namespace orvane
