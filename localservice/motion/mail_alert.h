#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "base/settings_catalogue.h"

namespace orvane {

// The service's own mail relay settings, [Mail] of the settings file.
namespace svc {
inline constexpr std::string_view kMail = "Mail";
// smtp://host:port (STARTTLS when the server offers it) or smtps://host:port (TLS from the start).
inline constexpr cfg::StringSetting kSmtpUrl{kMail, "SmtpUrl", "smtp://localhost:25"};
// 1: refuse to send unless the connection is encrypted.
inline constexpr cfg::BoolSetting kSmtpRequireTls{kMail, "RequireTls", false};
inline constexpr cfg::StringSetting kSmtpUser{kMail, "User", ""};
// Under the stored-secret encoding.
inline constexpr cfg::StringSetting kSmtpPassword{kMail, "Password", ""};
inline constexpr cfg::StringSetting kSmtpFrom{kMail, "From", "orvane@localhost"};
}  // namespace svc

struct MailRelay {
  std::string url;
  bool requireTls = false;
  std::string user;
  std::string password;
  std::string from;
};
MailRelay ReadMailRelay();

// One alert mail: who gets it, what it says and the picture attached (a JPEG, or empty).
struct AlertMail {
  std::string from;
  std::string to;
  std::string subject;
  std::vector<std::string> lines;  // the body, one motion per line
  bool html = false;
  std::string jpeg;
  std::chrono::system_clock::time_point date;
};

// The whole message as sent: headers and a MIME body (multipart/mixed with the picture as a
// Base64 attachment when there is one). Characters that could end a header line are removed from
// every header value.
std::string BuildAlertMessage(const AlertMail& mail);

// Sends the message over SMTP; returns an error text, empty on success. Blocks for at most about
// 30 seconds.
std::string SendMail(const MailRelay& relay, const std::string& to, const std::string& message);

}  // namespace orvane
