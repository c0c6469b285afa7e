// orvane_smtpdouble: a small SMTP server on 127.0.0.1 for tests and the demo. It accepts every
// sender and recipient (and AUTH PLAIN or LOGIN with any credentials) and stores each message as it
// arrived (dot-unstuffed) in the folder given, as mail-N.eml, written whole under a temporary name
// first. Prints "port N" and then "ready" on stdout once it accepts connections.
//
// usage: orvane_smtpdouble --dir FOLDER [--port N] [--refuse-data]
//   --refuse-data answers DATA with 451, so a sender sees a failed delivery.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/stop_signals.h"

namespace {

// ReadLine fails once 16 * kMaxLine = 64 KiB is buffered without a CRLF. kMaxMessage caps the
// unstuffed message kept for one DATA.
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxMessage = 32 * 1024 * 1024;

struct Options {
  std::string dir;
  int port = 0;
  bool refuseData = false;
};

// The Client owns the socket and closes it when destroyed. buffer_ keeps the bytes after the last
// complete line, so commands sent in one packet are read one at a time.
class Client {
 public:
  explicit Client(int fd) : fd_(fd) {}
  ~Client() { close(fd_); }

  // Adds the CRLF and loops over partial sends. It stops silently when the peer is gone;
  // MSG_NOSIGNAL keeps that case from raising SIGPIPE.
  void Send(const std::string& line) {
    const std::string out = line + "\r\n";
    size_t sent = 0;
    while (sent < out.size()) {
      const ssize_t n = send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  // The next line without its CRLF; false when the client is gone, silent for 30 s or sends an
  // overlong line.
  bool ReadLine(std::string& line) {
    while (true) {
      const size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
      }
      // This is checked only when no CRLF is buffered, so any complete line is handed out first.
      if (buffer_.size() > kMaxLine * 16) return false;
      pollfd p{fd_, POLLIN, 0};
      // Each wait for more data allows 30 s.
      if (poll(&p, 1, 30000) <= 0) return false;
      char chunk[8192];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// The match is a prefix match that ignores case, so "ehlo host" counts as EHLO.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Serves one client until QUIT, disconnection, a read failure or an oversized message. The stored
// count is shared by all clients, so mail numbers go up for the whole run.
void Serve(Client& client, const Options& options, int& stored) {
  client.Send("220 localhost orvane_smtpdouble");
  std::string line;
  while (client.ReadLine(line)) {
    if (StartsWithNoCase(line, "EHLO")) {
      // A dash after the code marks more lines to come; the last line uses a space.
      client.Send("250-localhost");
      client.Send("250-AUTH PLAIN LOGIN");
      client.Send("250 8BITMIME");
    } else if (StartsWithNoCase(line, "HELO")) {
      client.Send("250 localhost");
    } else if (StartsWithNoCase(line, "AUTH LOGIN")) {
      // AUTH LOGIN gives two prompts, and both answers are read and ignored.
      client.Send("334 VXNlcm5hbWU6");
      if (!client.ReadLine(line)) return;
      client.Send("334 UGFzc3dvcmQ6");
      if (!client.ReadLine(line)) return;
      client.Send("235 2.7.0 Accepted");
    } else if (StartsWithNoCase(line, "AUTH PLAIN")) {
      // "AUTH PLAIN" is 10 characters. A longer line such as "AUTH PLAIN x" (12) already carries
      // the credentials. Otherwise the server prompts with 334 and reads one more line.
      if (line.size() <= 11) {
        client.Send("334 ");
        if (!client.ReadLine(line)) return;
      }
      client.Send("235 2.7.0 Accepted");
    } else if (StartsWithNoCase(line, "MAIL FROM:") || StartsWithNoCase(line, "RCPT TO:") ||
               StartsWithNoCase(line, "RSET") || StartsWithNoCase(line, "NOOP")) {
      // No command order is tracked, so DATA is accepted without a MAIL FROM or RCPT TO before it.
      client.Send("250 OK");
    } else if (StartsWithNoCase(line, "DATA")) {
      if (options.refuseData) {
        // After the refusal the session stays open for further commands.
        client.Send("451 4.3.0 Refused for the test");
        continue;
      }
      client.Send("354 End data with <CR><LF>.<CR><LF>");
      std::string message;
      while (true) {
        if (!client.ReadLine(line)) return;
        if (line == ".") break;
        // Undoes dot-stuffing: "..x" becomes ".x", and only a bare "." ends the message.
        if (!line.empty() && line[0] == '.') line.erase(0, 1);
        // Going over the limit drops the connection without a reply, and nothing is stored.
        if (message.size() + line.size() > kMaxMessage) return;
        message += line + "\r\n";
      }
      const std::filesystem::path dir(options.dir);
      // The number is taken from the counter before the file is written, starting at 1 in each
      // run. A failed store still uses up its number.
      const std::string name = "mail-" + std::to_string(++stored) + ".eml";
      {
        // The message is written under a .tmp name and renamed, so anyone watching the folder
        // never sees a partial mail-N.eml.
        std::ofstream out(dir / (name + ".tmp"), std::ios::binary);
        out << message;
      }
      std::error_code error;
      // The rename replaces any mail-N.eml with the same name. A failure is answered with 451
      // instead of 250.
      std::filesystem::rename(dir / (name + ".tmp"), dir / name, error);
      client.Send(error ? "451 4.3.0 Cannot store the message" : "250 OK stored");
    } else if (StartsWithNoCase(line, "QUIT")) {
      client.Send("221 Bye");
      return;
    } else {
      client.Send("502 Command not implemented");
    }
  }
}

}  // namespace

// Arguments are read one by one. An unknown argument, or an option without its value, clears dir
// so that the usage message is shown.
int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      options.dir = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--refuse-data") {
      options.refuseData = true;
    } else {
      options.dir.clear();
      break;
    }
  }
  if (options.dir.empty() || options.port < 0 || options.port > 65535) {
    std::fprintf(stderr, "usage: orvane_smtpdouble --dir FOLDER [--port N] [--refuse-data]\n");
    return 2;
  }
  std::error_code error;
  // A folder that cannot be made shows up later, as a 451 answer to DATA.
  std::filesystem::create_directories(options.dir, error);

  orvane::BlockStopSignals();
  // SO_REUSEADDR lets a new run bind a port that a previous run has just released.
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(options.port));
  socklen_t length = sizeof address;
  // getsockname reads back the port the kernel picked when 0 was asked for.
  if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(server, 16) != 0 ||
      getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::fprintf(stderr, "orvane_smtpdouble: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  std::printf("port %d\nready\n", ntohs(address.sin_port));
  std::fflush(stdout);

  std::atomic<bool> stopping{false};
  int stored = 0;
  orvane::RunUntilStopSignal(
      [&] {
        // Polling every 100 ms lets the stop flag be seen. Clients are served one at a time on
        // this thread, so a second client waits in the backlog of 16, and a stop takes effect only
        // after the current client is done.
        while (!stopping) {
          pollfd p{server, POLLIN, 0};
          if (poll(&p, 1, 100) <= 0) continue;
          const int fd = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
          if (fd < 0) continue;
          // The Client is destroyed at the end of each pass, which closes that connection.
          Client client(fd);
          Serve(client, options, stored);
        }
      },
      [&] { stopping = true; });
  // The listening socket is closed only after the accept loop has ended.
  close(server);
  return 0;
}
