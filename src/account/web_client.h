#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace orvane {

// The result of one HTTPS request.
struct HttpReply {
  // HTTP status of the answer; 0 when no HTTP answer arrived.
  int status = 0;
  // The answer's status line, e.g. "HTTP/1.1 404 Not Found" (empty without an answer).
  std::string statusLine;
  std::string body;
  // Why the transfer failed (connection, TLS, abort, oversized reply); empty when it completed.
  std::string error;
  // The answer named a home installation's account service in its Server header.
  bool homeService = false;
};

// The Server header of a home installation's account service, and whether a header line is it.
inline constexpr const char* kHomeServiceServer = "orvane_accountd";
bool IsHomeServiceHeader(std::string_view line);

// HTTPS client of the account dialogs, one per dialog request kind. Every request is a fresh
// connection with Basic authentication sent up front, no cookies, no redirects, no proxy, TLS 1.2
// or later and the server certificate checked against the system's authorities plus the file named
// by ORVANE_CA_FILE. Request runs on a worker thread; Abort may be called from any thread.
class WebClient {
 public:
  static constexpr long kConnectTimeoutSeconds = 10;
  static constexpr long kRequestTimeoutSeconds = 60;

  // method is "GET" or "PUT"; body is sent with PUT only.
  HttpReply Request(const std::string& method, const std::string& url, const std::string& user,
                    const std::string& password, const std::string& contentType,
                    const std::string& body = {});

  // Makes a running request end soon with an error, and every later one until Rearm.
  void Abort() { aborted_ = true; }
  // Allows requests again; called before a new worker starts.
  void Rearm() { aborted_ = false; }
  bool aborted() const { return aborted_; }

 private:
  std::atomic<bool> aborted_{false};
};

}  // namespace orvane
