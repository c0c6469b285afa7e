#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The per-user registry of top-level windows, shared by the panel and the local service so each can
// find the other's window by class and title and post it a message.
//
// A registered window listens on a Unix-domain socket in <runtime folder>/orvane-windows, or, for
// the window of a system service, in the system runtime folder, where the members of its group
// find it (the socket is open to the group; the folder belongs to the service). A caller
// that connects receives a hello (class, title, process id); it may then write messages of 20 bytes
// (code u32, wParam u64, lParam i64, little-endian). Finding a window is connecting to it: sockets
// left behind by dead processes refuse the connection and are removed on the way.

struct WindowMessage {
  uint32_t code = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

struct WindowInfo {
  std::string className;
  std::string title;
  pid_t pid = 0;
  std::string socketPath;
};

// Where a window is registered and looked for: the user's own runtime folder, or the system
// runtime folder of a system service.
enum class WindowScope { kUser, kSystem };

// Longest class name and title the registry carries; longer titles are cut.
inline constexpr size_t kMaxWindowText = 1024;

// The registering side: owns the socket and a listener thread that hands each message to the
// handler, on the listener thread (a window re-posts it to its own thread). Registration ends with
// Unregister or the object.
class WindowRegistration {
 public:
  using Handler = std::function<void(const WindowMessage&)>;

  WindowRegistration();
  ~WindowRegistration();
  WindowRegistration(const WindowRegistration&) = delete;
  WindowRegistration& operator=(const WindowRegistration&) = delete;

  // False with error() set when the class name is empty or too long or the socket cannot be made.
  // Registering again first ends the earlier registration.
  bool Register(const std::string& className, const std::string& title, Handler handler,
                WindowScope scope = WindowScope::kUser);
  // Changes the title that finders see from now on.
  void SetTitle(const std::string& title);
  void Unregister();

  bool registered() const;
  const std::string& error() const { return error_; }
  std::string socketPath() const;

 private:
  struct Listener;
  std::unique_ptr<Listener> listener_;
  std::string error_;
};

// The live windows whose class is exactly `className` (every class when empty), in no fixed order.
std::vector<WindowInfo> EnumerateWindows(std::string_view className = {},
                                         WindowScope scope = WindowScope::kUser);

// The first live window of the class whose title equals `title`; any title when `title` is empty.
std::optional<WindowInfo> FindWindow(std::string_view className, std::string_view title = {},
                                     WindowScope scope = WindowScope::kUser);

// True when a window of the class is registered and alive.
bool WindowExists(std::string_view className, WindowScope scope = WindowScope::kUser);

// Delivers one message to the window found earlier. False when the window is gone (or its socket
// now belongs to another window) or the message could not be written.
bool PostWindowMessage(const WindowInfo& window, uint32_t code, uint64_t wParam, int64_t lParam);

}  // namespace orvane
