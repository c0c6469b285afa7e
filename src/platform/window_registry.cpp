/*
 * Lets a process register a named window as a listening Unix socket in a per-user or system
 * runtime folder, and lets other processes find such windows and post fixed-size messages to them.
 * Register binds a socket named from a hash of the class, the pid and a counter. It then starts a
 * Listener thread that greets each connection with a hello (magic, pid, class, title) and decodes
 * messages for the handler. EnumerateWindows lists the folder, connects to each socket, reads its
 * hello and removes sockets nobody listens on. PostWindowMessage reconnects, checks the hello
 * still matches, and sends one message.
 */
#include "platform/window_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/runtime_folder.h"

namespace orvane {

namespace {

constexpr char kFolderName[] = "orvane-windows";
// Every hello starts with these bytes, and ReadHello rejects a stream that does not.
constexpr char kMagic[4] = {'O', 'R', 'V', 'W'};
// A message is a 4-byte code, an 8-byte wParam and an 8-byte lParam, all little-endian: 4 + 8 + 8
// = 20.
constexpr size_t kMessageSize = 20;
// At this many open connections the Listener stops polling the listening socket.
constexpr size_t kMaxConnections = 16;
// A caller gets this long to send its messages before the window drops the connection.
constexpr auto kConnectionLifetime = std::chrono::seconds(5);
// How long a finder waits for a window's hello.
constexpr int kHelloTimeoutMs = 1000;

// Socket files are named by a hash of the class so the class may be longer than a socket path
// allows; the hello carries the real class name.
std::string ClassKey(std::string_view className) {
  // Each byte is XORed in and then multiplied, wrapping at 64 bits. Two classes can share a key,
  // so EnumerateWindows still compares the class from the hello.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : className) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  // Sixteen hex digits and the terminating NUL fill buf exactly.
  snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  // A path of sizeof(sun_path) bytes or more is refused, so the memset leaves a NUL after the
  // copied path.
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

void PutLe(std::string& out, uint64_t v, int bytes) {
  // Least significant byte first, e.g. v = 0x0102 with bytes = 2 appends 0x02 then 0x01. Higher
  // bytes beyond `bytes` are dropped.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint64_t GetLe(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  // The inverse of PutLe: p[0] is the lowest byte.
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

std::string CutText(std::string text) {
  if (text.size() <= kMaxWindowText) return text;
  size_t n = kMaxWindowText;
  // Do not split a UTF-8 sequence.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
  return text;
}

std::string BuildHello(const std::string& className, const std::string& title) {
  // Layout: 4 magic bytes, 4-byte pid, 2-byte class length, class, 2-byte title length, title.
  std::string out(kMagic, sizeof kMagic);
  PutLe(out, static_cast<uint64_t>(getpid()), 4);
  PutLe(out, className.size(), 2);
  out += className;
  PutLe(out, title.size(), 2);
  out += title;
  return out;
}

// Reads exactly n bytes before the deadline; false on timeout, error or end of stream.
bool ReadFull(int fd, unsigned char* buf, size_t n,
              std::chrono::steady_clock::time_point deadline) {
  size_t got = 0;
  while (got < n) {
    // The time left is recomputed each round, so all reads of one hello share a single deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t k = recv(fd, buf + got, n - got, 0);
    // An interrupted or not-yet-ready recv is retried until the deadline.
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (k <= 0) return false;
    got += static_cast<size_t>(k);
  }
  return true;
}

bool ReadHello(int fd, WindowInfo& info) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHelloTimeoutMs);
  unsigned char head[10];
  // The first 10 bytes are the magic, the pid and the class length.
  if (!ReadFull(fd, head, 10, deadline) || std::memcmp(head, kMagic, 4) != 0) return false;
  info.pid = static_cast<pid_t>(GetLe(head + 4, 4));
  size_t classLen = GetLe(head + 8, 2);
  // Register never sends an empty class, and the cap bounds the allocation below.
  if (classLen == 0 || classLen > kMaxWindowText) return false;
  std::string cls(classLen, '\0');
  if (!ReadFull(fd, reinterpret_cast<unsigned char*>(cls.data()), classLen, deadline)) return false;
  unsigned char tl[2];
  if (!ReadFull(fd, tl, 2, deadline)) return false;
  size_t titleLen = GetLe(tl, 2);
  if (titleLen > kMaxWindowText) return false;
  std::string title(titleLen, '\0');
  // An empty title is valid, so no read is made for zero bytes.
  if (titleLen && !ReadFull(fd, reinterpret_cast<unsigned char*>(title.data()), titleLen, deadline))
    return false;
  info.className = std::move(cls);
  info.title = std::move(title);
  return true;
}

// kStale means the file is there but nothing listens on it; only that case leads to removal.
enum class ConnectResult { kConnected, kStale, kUnavailable };

// Connects to a window socket without waiting on a full backlog. A refused connection means nobody
// listens on that file any more.
ConnectResult ConnectTo(const std::string& path, int& fd) {
  sockaddr_un addr;
  if (!FillAddress(path, addr)) return ConnectResult::kUnavailable;
  // Non-blocking, so a full backlog makes connect fail at once (kUnavailable) instead of waiting.
  fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return ConnectResult::kUnavailable;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // Back to blocking for ReadHello and SendAll, which wait with poll and send.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return ConnectResult::kConnected;
  }
  int err = errno;
  close(fd);
  fd = -1;
  // Only a refused connection marks the file stale; other errors, such as a full backlog, leave it
  // in place.
  return err == ECONNREFUSED ? ConnectResult::kStale : ConnectResult::kUnavailable;
}

// The folder of the scope's window sockets; empty with `error` when the user's folder cannot be
// had.
std::string WindowFolder(WindowScope scope, std::string* error = nullptr) {
  // The system scope uses the shared runtime folder directly and sets no error.
  if (scope == WindowScope::kSystem) return SystemRuntimeFolder();
  return RuntimeSubFolder(kFolderName, error);
}

bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into a failed send rather than SIGPIPE.
    ssize_t k = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    sent += static_cast<size_t>(k);
  }
  return true;
}

}  // namespace

// Owned by WindowRegistration through a unique_ptr. Run executes on `thread` through a raw
// pointer, and the destructor joins before closing any descriptor.
struct WindowRegistration::Listener {
  std::string className;
  std::string socketPath;
  Handler handler;
  int listenFd = -1;
  int wakeFd = -1;
  std::thread thread;
  // SetTitle replaces the hello on the owner's thread while Accept copies it on the listener
  // thread.
  mutable std::mutex helloLock;
  std::string hello;

  struct Connection {
    int fd;
    std::string buffer;
    std::chrono::steady_clock::time_point deadline;
  };

  ~Listener() {
    if (thread.joinable()) {
      uint64_t one = 1;
      // The eventfd becomes readable, so Run's next poll sees fds[0] and leaves its loop.
      [[maybe_unused]] ssize_t r = write(wakeFd, &one, sizeof one);
      thread.join();
    }
    if (listenFd >= 0) close(listenFd);
    if (wakeFd >= 0) close(wakeFd);
  }

  void Run() {
    std::vector<Connection> conns;
    while (true) {
      std::vector<pollfd> fds;
      // The wake descriptor is at index 0 and connection i at i + 1. The listening socket is last,
      // and only when accepting.
      fds.push_back({wakeFd, POLLIN, 0});
      for (auto& c : conns) fds.push_back({c.fd, POLLIN, 0});
      // A full table leaves further callers waiting in the backlog.
      bool accepting = conns.size() < kMaxConnections;
      if (accepting) fds.push_back({listenFd, POLLIN, 0});
      // The one-second timeout lets expired connections close even when nothing arrives.
      int r = poll(fds.data(), fds.size(), 1000);
      if (r < 0 && errno != EINTR) break;
      // Any event on the wake descriptor ends the loop.
      if (fds[0].revents) break;
      auto now = std::chrono::steady_clock::now();
      // Earlier connections first, so one caller's messages keep their order.
      std::vector<Connection> kept;
      for (size_t i = 0; i < conns.size(); ++i) {
        Connection& c = conns[i];
        // Once past its deadline, a connection is closed even with data still pending.
        bool open = now < c.deadline;
        // fds[i + 1] matches conns[i] because conns has not changed since fds was built.
        if (open && r > 0 && fds[i + 1].revents) open = ReadMessages(c);
        if (open) {
          kept.push_back(std::move(c));
        } else {
          close(c.fd);
        }
      }
      conns = std::move(kept);
      // At most one accept per round; another waiting caller keeps the listening socket readable
      // for the next poll.
      if (accepting && r > 0 && fds.back().revents) Accept(conns, now);
    }
    for (auto& c : conns) close(c.fd);
  }

  void Accept(std::vector<Connection>& conns, std::chrono::steady_clock::time_point now) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    std::string h;
    {
      std::lock_guard lock(helloLock);
      h = hello;
    }
    // The hello is small enough for an empty socket buffer; a caller that cannot take it is
    // dropped.
    if (send(fd, h.data(), h.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(h.size())) {
      close(fd);
      return;
    }
    // Each caller gets kConnectionLifetime from acceptance to send its messages.
    conns.push_back({fd, {}, now + kConnectionLifetime});
  }

  // False when the caller has finished or failed.
  bool ReadMessages(Connection& c) {
    char buf[512];
    // At most 512 bytes per ready event; any rest keeps the socket readable for the next poll.
    ssize_t k = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (k < 0) return errno == EINTR || errno == EAGAIN;
    if (k == 0) return false;
    c.buffer.append(buf, static_cast<size_t>(k));
    size_t pos = 0;
    // Only whole messages are decoded, e.g. 45 buffered bytes give two messages and 5 bytes kept
    // for the next read.
    while (c.buffer.size() - pos >= kMessageSize) {
      auto* p = reinterpret_cast<const unsigned char*>(c.buffer.data() + pos);
      WindowMessage m;
      m.code = static_cast<uint32_t>(GetLe(p, 4));
      m.wParam = GetLe(p + 4, 8);
      m.lParam = static_cast<int64_t>(GetLe(p + 12, 8));
      pos += kMessageSize;
      // The handler runs on the listener thread, in arrival order for this connection.
      if (handler) handler(m);
    }
    c.buffer.erase(0, pos);
    return true;
  }
};

WindowRegistration::WindowRegistration() = default;

WindowRegistration::~WindowRegistration() {
  Unregister();
}

bool WindowRegistration::Register(const std::string& className, const std::string& title,
                                  Handler handler, WindowScope scope) {
  // Registering again first drops the previous window.
  Unregister();
  error_.clear();
  if (className.empty() || className.size() > kMaxWindowText) {
    error_ = "invalid window class name";
    return false;
  }
  std::string folder = WindowFolder(scope, &error_);
  if (folder.empty()) return false;

  // Shared by all registrations, so two windows of one process with the same class get distinct
  // names, e.g. "<key>.<pid>.0" and "<key>.<pid>.1".
  static std::atomic<unsigned> counter{0};
  std::string base = folder + "/" + ClassKey(className) + "." + std::to_string(getpid()) + "." +
                     std::to_string(counter++);
  auto l = std::make_unique<Listener>();
  l->className = className;
  l->socketPath = base + ".sock";
  l->handler = std::move(handler);
  l->hello = BuildHello(className, CutText(title));

  // Bind under a temporary name and rename once listening, so a finder never sees a socket file
  // that refuses connections while alive (and would remove it as stale).
  std::string tmpPath = base + ".tmp";
  sockaddr_un addr;
  // Both names are checked. addr ends up holding tmpPath, which is what bind uses.
  if (!FillAddress(l->socketPath, addr) || !FillAddress(tmpPath, addr)) {
    error_ = "window socket path too long: " + l->socketPath;
    return false;
  }
  l->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  l->wakeFd = eventfd(0, EFD_CLOEXEC);
  if (l->listenFd < 0 || l->wakeFd < 0) {
    error_ = "cannot create window socket: " + ErrnoText(errno);
    return false;
  }
  // Clears anything left at the temporary name before binding.
  unlink(tmpPath.c_str());
  // A system service's window is for the members of its group, who must be able to connect; the
  // folder above it keeps everyone else out.
  const bool bound = bind(l->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (!bound || (scope == WindowScope::kSystem && chmod(tmpPath.c_str(), 0660) != 0) ||
      listen(l->listenFd, 16) != 0 || rename(tmpPath.c_str(), l->socketPath.c_str()) != 0) {
    error_ = "cannot register window " + className + ": " + ErrnoText(errno);
    // On failure the thread was never started, so dropping l only closes its descriptors.
    unlink(tmpPath.c_str());
    return false;
  }
  // raw stays valid while the thread runs, because ~Listener joins it before the Listener is
  // freed.
  Listener* raw = l.get();
  l->thread = std::thread([raw] { raw->Run(); });
  listener_ = std::move(l);
  return true;
}

void WindowRegistration::SetTitle(const std::string& title) {
  if (!listener_) return;
  // Built outside the lock to keep the lock brief. Only connections accepted afterwards see the
  // new title.
  std::string h = BuildHello(listener_->className, CutText(title));
  std::lock_guard lock(listener_->helloLock);
  listener_->hello = std::move(h);
}

void WindowRegistration::Unregister() {
  if (!listener_) return;
  // Remove the name first so nobody finds a window that is going away.
  unlink(listener_->socketPath.c_str());
  // Resetting runs ~Listener, which wakes and joins the thread and closes the sockets.
  listener_.reset();
}

bool WindowRegistration::registered() const {
  return listener_ != nullptr;
}

std::string WindowRegistration::socketPath() const {
  return listener_ ? listener_->socketPath : std::string();
}

std::vector<WindowInfo> EnumerateWindows(std::string_view className, WindowScope scope) {
  std::vector<WindowInfo> found;
  std::string folder = WindowFolder(scope);
  if (folder.empty()) return found;
  // An empty class gives an empty prefix, so every window in the folder matches.
  std::string prefix = className.empty() ? std::string() : ClassKey(className) + ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  std::vector<std::string> paths;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    // Requiring more than five characters skips a name that is only ".sock"; ".tmp" names of
    // windows still binding are skipped too.
    if (name.size() > 5 && name.ends_with(".sock") && name.starts_with(prefix))
      paths.push_back(folder + "/" + std::string(name));
  }
  // Names are gathered first, so unlinking stale files never happens during the directory read.
  closedir(dir);
  for (const auto& path : paths) {
    int fd = -1;
    ConnectResult r = ConnectTo(path, fd);
    if (r == ConnectResult::kStale) unlink(path.c_str());
    if (r != ConnectResult::kConnected) continue;
    WindowInfo info;
    bool ok = ReadHello(fd, info);
    close(fd);
    // The class check also weeds out another class whose hash key collides.
    if (!ok || (!className.empty() && info.className != className)) continue;
    info.socketPath = path;
    found.push_back(std::move(info));
  }
  return found;
}

std::optional<WindowInfo> FindWindow(std::string_view className, std::string_view title,
                                     WindowScope scope) {
  for (auto& w : EnumerateWindows(className, scope)) {
    // The first match in directory order wins.
    if (title.empty() || w.title == title) return std::move(w);
  }
  return std::nullopt;
}

bool WindowExists(std::string_view className, WindowScope scope) {
  return FindWindow(className, {}, scope).has_value();
}

bool PostWindowMessage(const WindowInfo& window, uint32_t code, uint64_t wParam, int64_t lParam) {
  int fd = -1;
  if (ConnectTo(window.socketPath, fd) != ConnectResult::kConnected) return false;
  WindowInfo now;
  // Matching class and pid confirms the socket still belongs to the window that was found before
  // anything is sent.
  bool ok = ReadHello(fd, now) && now.className == window.className && now.pid == window.pid;
  if (ok) {
    std::string msg;
    // The same 20-byte layout that ReadMessages decodes.
    PutLe(msg, code, 4);
    PutLe(msg, wParam, 8);
    PutLe(msg, static_cast<uint64_t>(lParam), 8);
    ok = SendAll(fd, msg);
  }
  close(fd);
  return ok;
}

}  // namespace orvane
