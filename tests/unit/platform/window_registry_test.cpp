/*
 * Tests the window registry: WindowRegistration publishes a class name, a title and a message
 * handler as a Unix socket under a folder of the runtime directory, FindWindow, EnumerateWindows
 * and WindowExists look registrations up, and PostWindowMessage delivers a code with wParam and
 * lParam to the handler. Each test builds an IsolatedEnvironment so its sockets sit in a runtime
 * folder of their own. The cases cover ordered delivery of full-width values, refused posts after
 * unregistering or with a wrong process ID or class, limits on names and titles, removal of
 * sockets left by killed processes, and listeners that answer with something else.
 */
#include "platform/window_registry.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "support/helper_window.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// Message code that the test window process ends on; it appears as 16 in that process's record.
constexpr uint32_t kClose = 0x0010;

// The folder registrations put their socket files in, checked to be empty once the only window
// unregisters.
std::string WindowFolder(const test::IsolatedEnvironment& env) {
  return (env.runtime().path() / "orvane-windows").string();
}

TEST(WindowRegistryTest, FindsByClassAndTitleAndDeliversMessagesInOrder) {
  test::IsolatedEnvironment env;
  test::MessageInbox inbox;
  WindowRegistration main, other;
  ASSERT_TRUE(main.Register("TFMain", "Orvane", inbox.handler())) << main.error();
  // A registration without a handler is still found and counted.
  ASSERT_TRUE(other.Register("TFOther", "Orvane", nullptr));

  auto found = FindWindow("TFMain");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->className, "TFMain");
  EXPECT_EQ(found->title, "Orvane");
  EXPECT_EQ(found->pid, getpid());
  EXPECT_TRUE(FindWindow("TFMain", "Orvane"));
  EXPECT_FALSE(FindWindow("TFMain", "Orvane - Sign in"));
  // Lookup matches the whole class name; a prefix finds nothing.
  EXPECT_FALSE(FindWindow("TFMa"));
  EXPECT_EQ(EnumerateWindows().size(), 2u);

  main.SetTitle("Orvane - Sign in");
  // The lookup below still posts to the WindowInfo taken before the title changed, so a post
  // succeeds with an old title.
  EXPECT_TRUE(FindWindow("TFMain", "Orvane - Sign in"));

  // Full-width values survive the trip, negative lParam included.
  std::vector<WindowMessage> sent = {
      {0x41a, 0, 0}, {0, 0x3035, -1}, {0xFFFFFFFF, ~0ull, INT64_MIN}, {kClose, 7, 9}};
  for (const auto& m : sent) ASSERT_TRUE(PostWindowMessage(*found, m.code, m.wParam, m.lParam));
  // Delivery runs apart from the post, so the test polls until all four messages have reached the
  // inbox.
  ASSERT_TRUE(test::WaitFor([&] { return inbox.messages().size() == sent.size(); }));
  auto got = inbox.messages();
  // Messages are compared by position, so they must arrive in the order posted.
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(got[i].code, sent[i].code);
    EXPECT_EQ(got[i].wParam, sent[i].wParam);
    EXPECT_EQ(got[i].lParam, sent[i].lParam);
  }
}

TEST(WindowRegistryTest, UnregisteredWindowIsGoneAndRefusesPosts) {
  test::IsolatedEnvironment env;
  WindowRegistration w;
  ASSERT_TRUE(w.Register("Class1", "t", nullptr));
  auto found = FindWindow("Class1");
  ASSERT_TRUE(found);
  w.Unregister();
  EXPECT_FALSE(WindowExists("Class1"));
  // The stale WindowInfo found before Unregister is refused once the window is gone.
  EXPECT_FALSE(PostWindowMessage(*found, kClose, 0, 0));
  EXPECT_TRUE(std::filesystem::is_empty(WindowFolder(env)));
}

TEST(WindowRegistryTest, PostNeverReachesAnotherWindowOnTheSameSocketPath) {
  test::IsolatedEnvironment env;
  test::MessageInbox inbox;
  WindowRegistration w;
  ASSERT_TRUE(w.Register("Class1", "t", inbox.handler()));
  auto found = FindWindow("Class1");
  ASSERT_TRUE(found);
  WindowInfo impostor = *found;
  // Same socket path with a pid one higher: the post is refused, as it is below with another class
  // name, and the inbox shows neither reached the handler.
  impostor.pid += 1;
  EXPECT_FALSE(PostWindowMessage(impostor, kClose, 0, 0));
  impostor = *found;
  impostor.className = "Class2";
  EXPECT_FALSE(PostWindowMessage(impostor, kClose, 0, 0));
  EXPECT_TRUE(inbox.messages().empty());
}

TEST(WindowRegistryTest, RejectsUnusableClassNamesAndCutsLongTitles) {
  test::IsolatedEnvironment env;
  WindowRegistration w;
  EXPECT_FALSE(w.Register("", "t", nullptr));
  // kMaxWindowText also bounds the class name: one byte more is refused, and a failed Register
  // leaves the registration unregistered.
  EXPECT_FALSE(w.Register(std::string(kMaxWindowText + 1, 'c'), "t", nullptr));
  EXPECT_FALSE(w.registered());

  // A long class name fits because sockets are named by a hash of it; a title of multi-byte
  // characters is cut on a character boundary.
  std::string longClass = "Class62931E8B_8AAE_4aa6_B06C_D8CB09F9A664LocalService";
  std::string title;
  while (title.size() < kMaxWindowText + 10) title += "\xC3\xA9";
  ASSERT_TRUE(w.Register(longClass, title, nullptr)) << w.error();
  auto found = FindWindow(longClass);
  ASSERT_TRUE(found);
  // The registered title is the first kMaxWindowText bytes of the one given.
  EXPECT_EQ(found->title.size(), kMaxWindowText);
  EXPECT_EQ(found->title, title.substr(0, kMaxWindowText));
}

TEST(WindowRegistryTest, SkipsAndRemovesSocketsOfDeadWindows) {
  test::IsolatedEnvironment env;
  // A separate process registers TFMain, so killing it leaves its socket file without an owner.
  ChildProcess child = test::StartTestWindow("TFMain", {"--title", "Orvane"});
  ASSERT_TRUE(child.valid());
  auto found = FindWindow("TFMain");
  ASSERT_TRUE(found);
  // Killed: it never unregisters, its socket file stays behind.
  ASSERT_TRUE(child.Terminate());
  ASSERT_TRUE(std::filesystem::exists(found->socketPath));

  // Looking up the dead window finds nothing and deletes its leftover socket file as a side
  // effect.
  EXPECT_FALSE(FindWindow("TFMain"));
  EXPECT_FALSE(std::filesystem::exists(found->socketPath));
  EXPECT_FALSE(PostWindowMessage(*found, kClose, 0, 0));
}

TEST(WindowRegistryTest, IgnoresPeersThatDoNotSpeakTheRegistryProtocol) {
  test::IsolatedEnvironment env;
  WindowRegistration real;
  ASSERT_TRUE(real.Register("TFMain", "Orvane", nullptr));
  std::string folder = std::filesystem::path(real.socketPath()).parent_path();
  // The first 16 characters of the socket file name are the part taken from the class name, so
  // sockets named with it are tried as windows of TFMain.
  std::string key = std::filesystem::path(real.socketPath()).filename().string().substr(0, 16);

  // Listeners under the class's name: one that says nothing, one that sends garbage, one that
  // announces a class name longer than allowed.
  std::vector<int> fds;
  // The third reply is the one whose announced class name is longer than allowed.
  std::vector<std::string> replies = {"", "garbage!", std::string("ORVW\1\0\0\0\xff\xff", 10)};
  std::vector<std::thread> desktops;
  for (size_t i = 0; i < replies.size(); ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Each listener's file is named "<key>.1.<i>.sock" so that it shares the class prefix of the
    // real registration.
    std::string path = folder + "/" + key + ".1." + std::to_string(i) + ".sock";
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    fds.push_back(fd);
    // Each thread accepts one connection, sends its reply if it has one, then blocks in recv until
    // the finder closes its end.
    desktops.emplace_back([fd, reply = replies[i]] {
      int c = accept(fd, nullptr, nullptr);
      if (c < 0) return;
      if (!reply.empty()) send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      char b;
      recv(c, &b, 1, 0);  // hold the connection until the finder gives up
      close(c);
    });
  }
  // Of the four sockets under this class, only the real registration comes back.
  auto windows = EnumerateWindows("TFMain");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].pid, getpid());
  // Shutting the listeners down wakes any thread still blocked in accept, so the joins cannot
  // hang; the descriptors are closed only after the threads are done with them.
  for (int fd : fds) shutdown(fd, SHUT_RDWR);
  for (auto& t : desktops) t.join();
  for (int fd : fds) close(fd);
}

TEST(WindowRegistryTest, AnotherProcessEndsOnAPostedClose) {
  test::IsolatedEnvironment env;
  test::TempDir dir;
  // The child process writes each message it receives to this file, one line of code, wParam and
  // lParam.
  std::string record = (dir / "messages.txt").string();
  ChildProcess child =
      test::StartTestWindow("Class62931E8B_8AAE_4aa6_B06C_D8CB09F9A664LocalService",
                            {"--title", "service", "--record", record});
  ASSERT_TRUE(child.valid());
  auto found = FindWindow("Class62931E8B_8AAE_4aa6_B06C_D8CB09F9A664LocalService", "service");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pid, child.pid());
  // 0x41a is 1050 in decimal, the first line the record must hold.
  ASSERT_TRUE(PostWindowMessage(*found, 0x41a, 1, -2));
  ASSERT_TRUE(PostWindowMessage(*found, kClose, 0, 0));
  EXPECT_TRUE(child.WaitForExit(15000));
  EXPECT_EQ(dir.read("messages.txt"), "1050 1 -2\n16 0 0\n");
  // The child's registration is gone once it ends on the posted close.
  EXPECT_FALSE(WindowExists("Class62931E8B_8AAE_4aa6_B06C_D8CB09F9A664LocalService"));
}

}  // namespace
}  // namespace orvane
