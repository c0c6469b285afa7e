/*
 * Builds and sends motion alert mails. ReadMailRelay gathers the relay settings and decodes the
 * stored password. BuildAlertMessage assembles the headers and a plain or HTML body, and becomes
 * multipart/mixed with a Base64 JPEG attachment when a picture is given. SendMail hands the
 * finished text to libcurl over SMTP, which reads it through ReadUpload and an Upload cursor.
 */
#include "motion/mail_alert.h"

#include <curl/curl.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>

#include "base/codec.h"
#include "base/markup_text.h"
#include "base/settings.h"
#include "base/stored_secret.h"

namespace orvane {

namespace {

// A header value on one line.
std::string HeaderValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // The characters are removed, not replaced, so "a\r\nb" becomes "ab".
    if (c != '\r' && c != '\n' && c != '\0') out += c;
  }
  return out;
}

// Body text with every line end as CR LF: a bare CR or LF (from a camera's name, say) would end
// the line differently for each reader of the message.
std::string BodyText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // A CR LF pair counts as one line end: "a\nb" and "a\r\nb" both give "a\r\nb", while
      // "a\r\rb" gives two line ends.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string RfcDate(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[64];
  // The zone is a fixed +0000 because gmtime_r converts to UTC, so the header does not depend on
  // the host's zone.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

std::string Boundary() {
  std::random_device random;
  return "orvane-" + std::to_string(random()) + "-" + std::to_string(random());
}

// Base64 in lines of 76 characters.
std::string Base64Lines(std::string_view data) {
  const std::string encoded = Base64Encode(data);
  std::string out;
  // Each line is 76 characters plus CR LF; only the last line may be shorter.
  for (size_t at = 0; at < encoded.size(); at += 76) out += encoded.substr(at, 76) + "\r\n";
  return out;
}

struct Upload {
  const std::string* text;
  size_t at = 0;
};

// This is libcurl's read callback. Each call copies up to size * count bytes from where the
// previous call stopped, and a return of 0 once the text is used up ends the upload.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const size_t n = std::min(size * count, upload->text->size() - upload->at);
  std::copy_n(upload->text->data() + upload->at, n, buffer);
  upload->at += n;
  return n;
}

}  // namespace

MailRelay ReadMailRelay() {
  MailRelay relay;
  relay.url = ReadSetting(svc::kSmtpUrl);
  relay.requireTls = ReadSetting(svc::kSmtpRequireTls);
  relay.user = ReadSetting(svc::kSmtpUser);
  relay.password = DecodeStoredSecret(ReadSetting(svc::kSmtpPassword));
  relay.from = ReadSetting(svc::kSmtpFrom);
  return relay;
}

std::string BuildAlertMessage(const AlertMail& mail) {
  std::string body;
  if (mail.html) {
    body = "<html><body><h3>" + MarkupText(mail.subject) + "</h3>\r\n";
    for (const std::string& line : mail.lines) {
      // Markup is escaped first and line ends are normalised after it, so each motion line becomes
      // one paragraph.
      body += "<p>" + BodyText(MarkupText(line)) + "</p>\r\n";
    }
    body += "</body></html>\r\n";
  } else {
    for (const std::string& line : mail.lines) body += BodyText(line) + "\r\n";
  }
  const std::string type = mail.html ? "text/html" : "text/plain";
  std::string message = "From: " + HeaderValue(mail.from) + "\r\n" + "To: " + HeaderValue(mail.to) +
                        "\r\n" + "Subject: " + HeaderValue(mail.subject) + "\r\n" +
                        "Date: " + RfcDate(mail.date) + "\r\n" + "MIME-Version: 1.0\r\n";
  // Without a picture the message is a single part, with no boundary.
  if (mail.jpeg.empty()) {
    return message + "Content-Type: " + type + "; charset=utf-8\r\n" +
           "Content-Transfer-Encoding: 8bit\r\n\r\n" + body;
  }
  const std::string boundary = Boundary();
  message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  message += "--" + boundary + "\r\n" + "Content-Type: " + type + "; charset=utf-8\r\n" +
             "Content-Transfer-Encoding: 8bit\r\n\r\n" + body + "\r\n";
  message += "--" + boundary + "\r\n" + "Content-Type: image/jpeg; name=\"motion.jpg\"\r\n" +
             "Content-Transfer-Encoding: base64\r\n" +
             "Content-Disposition: attachment; filename=\"motion.jpg\"\r\n\r\n" +
             Base64Lines(mail.jpeg);
  // The boundary followed by two dashes closes the multipart body.
  message += "--" + boundary + "--\r\n";
  return message;
}

std::string SendMail(const MailRelay& relay, const std::string& to, const std::string& message) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return "cannot start a mail transfer";
  // SMTP addresses go in angle brackets. The guard frees the recipient list after the transfer,
  // which still uses it.
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> guard(recipients,
                                                                    curl_slist_free_all);
  Upload upload{&message};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, relay.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // A login is only sent over an encrypted connection: a relay whose STARTTLS an attacker strips
  // gets no password.
  const bool login = !relay.user.empty();
  curl_easy_setopt(c, CURLOPT_USE_SSL, relay.requireTls || login ? CURLUSESSL_ALL : CURLUSESSL_TRY);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + relay.from + ">").c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
  if (login) {
    curl_easy_setopt(c, CURLOPT_USERNAME, relay.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, relay.password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // When set, this file replaces libcurl's default certificate bundle for checking the relay.
  if (const char* ca = std::getenv("ORVANE_CA_FILE")) curl_easy_setopt(c, CURLOPT_CAINFO, ca);
  const CURLcode result = curl_easy_perform(c);
  // An empty text means success, the convention Sender callers test.
  if (result == CURLE_OK) return {};
  return curl_easy_strerror(result);
}

}  // namespace orvane
