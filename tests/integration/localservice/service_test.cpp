#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "app/process_control.h"
#include "base/codec.h"
#include "base/sealed_form.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "platform/window_registry.h"
#include "servicelink/panel_account.h"
#include "servicelink/service_session.h"
#include "servicelink/session_wire.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() {
    InitFolders();
    // Something of the panel's in the settings file, to see that bad input leaves it alone.
    WriteSetting(cfg::kEmail, "ann@example.com");
  }

  std::string SettingsFile() const {
    return env_.appdata().read("Orvane/Orvane/orvane_server.ini");
  }

  // One exchange on a session; fails the test when the exchange fails.
  std::pair<uint8_t, std::string> Exchange(ServiceSession& session, const std::string& command,
                                           uint8_t type = 0) {
    std::string reply;
    EXPECT_TRUE(session.Execute(command, reply, type)) << command;
    return {type, reply};
  }

  test::IsolatedEnvironment env_;
  test::ServiceProcess service_{test::FreePort()};
};

TEST_F(ServiceTest, ServesStatusCamerasAndQuadPictures) {
  ASSERT_TRUE(service_.listening());
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());

  const auto status = Exchange(session, "PS");
  EXPECT_EQ(status.second.size(), 20u);
  EXPECT_EQ(status.second.substr(0, 6), "PS 001");

  const auto list = Exchange(session, "R");
  EXPECT_EQ(list.first, 3);
  EXPECT_EQ(list.second.substr(0, 18), "W000Demo camera 1;");
  EXPECT_EQ(list.second.substr(list.second.size() - 4), std::string("\x00\x01\x02\x03", 4));

  // Two pictures of the quad view, taken apart: each decodes into four tiles and the scenes move.
  std::vector<test::PictureReader> pictures;
  auto reply = Exchange(session, "S 0 0 320 240 320 240 0");
  for (int picture = 0; picture < 2; ++picture) {
    if (picture > 0) {
      // More than a second apart, so the printed time differs even while the shapes rest.
      std::this_thread::sleep_for(1100ms);
      reply = Exchange(session, "", 1);
    }
    test::PictureReader reader;
    reader.Read(reply.second);
    while (reply.first == 1) {
      reply = Exchange(session, "");
      reader.Read(reply.second);
    }
    EXPECT_EQ(reply.first, 4);
    EXPECT_EQ(reader.faults, 0);
    ASSERT_EQ(reader.tiles.size(), 4u);
    pictures.push_back(reader);
  }
  EXPECT_NE(pictures[0].tiles[0].rgb, pictures[1].tiles[0].rgb);
  Exchange(session, "E");

  Exchange(session, "PD03");
  const auto refusal = Exchange(session, "S 0 0 320 240 320 240 4");
  EXPECT_EQ(refusal.first, 8);
  EXPECT_EQ(Exchange(session, "", 200).second.size(), 8u);
  session.Disconnect();

  const std::string log = env_.appdata().read("Orvane/Orvane/orvane_server.log");
  EXPECT_NE(log.find("Listening on 127.0.0.1:" + std::to_string(service_.port())),
            std::string::npos);
}

// Runs the handshake by hand on a raw socket; gives the socket and the session's cipher.
struct RawSession {
  int fd = -1;
  std::unique_ptr<wire::SessionCipher> cipher;
  wire::SessionId id{};
  ~RawSession() {
    if (fd >= 0) close(fd);
  }
};

int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

void SendAll(int fd, const std::string& data) {
  send(fd, data.data(), data.size(), MSG_NOSIGNAL);
}

std::string Receive(int fd) {
  char buffer[8192];
  const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, n) : std::string();
}

bool Handshake(RawSession& raw, uint16_t port) {
  raw.fd = Connect(port);
  SendAll(raw.fd, std::string(wire::kHello));
  const std::string challenge = Receive(raw.fd);
  if (challenge.size() != wire::kChallengeLength) return false;
  PanelAccount account;
  const wire::SessionCipher accountCipher(account.Key());
  SendAll(raw.fd, account.Token() + Seal(accountCipher.Triple(), challenge));
  const std::string grant = Receive(raw.fd);
  if (grant.size() != wire::kGrantLength) return false;
  const auto record = Unseal(accountCipher.Triple(), std::string_view(grant).substr(1));
  if (!record || record->size() != wire::kGrantRecordLength) return false;
  std::copy(record->begin(), record->begin() + 4, raw.id.begin());
  raw.cipher = std::make_unique<wire::SessionCipher>(record->substr(4, 16));
  return true;
}

TEST_F(ServiceTest, BadInputDropsOnlyThatConnection) {
  ASSERT_TRUE(service_.listening());
  const std::string settingsBefore = SettingsFile();
  const uint16_t port = service_.port();

  using Attack = std::function<void()>;
  const std::vector<std::pair<const char*, Attack>> attacks = {
      {"garbage",
       [&] {
         const int fd = Connect(port);
         SendAll(fd, std::string(300, '\x5A'));
         Receive(fd);
         close(fd);
       }},
      {"wrong token",
       [&] {
         const int fd = Connect(port);
         SendAll(fd, std::string(wire::kHello));
         Receive(fd);
         SendAll(fd, std::string(wire::kAnswerLength, '\x11'));
         EXPECT_EQ(Receive(fd), "");
         close(fd);
       }},
      {"answer cut short",
       [&] {
         const int fd = Connect(port);
         SendAll(fd, std::string(wire::kHello));
         Receive(fd);
         SendAll(fd, std::string(20, '\x11'));
         close(fd);
       }},
      {"huge payload announced",
       [&] {
         RawSession raw;
         ASSERT_TRUE(Handshake(raw, port));
         wire::FrameHeader header;
         header.sessionId = raw.id;
         header.length = 0x7FFFFFFF;
         SendAll(raw.fd, "\x02" + Seal(raw.cipher->Triple(), wire::EncodeHeader(header)));
         EXPECT_EQ(Receive(raw.fd), "");
       }},
      {"frame cut short",
       [&] {
         RawSession raw;
         ASSERT_TRUE(Handshake(raw, port));
         const std::string frame = wire::BuildFrame(wire::kCommandMarker, raw.id, 0, "PD13",
                                                    *raw.cipher, wire::PayloadSealing::kTriple);
         SendAll(raw.fd, frame.substr(0, frame.size() - 5));
       }},
      {"client vanishes mid-reply",
       [&] {
         RawSession raw;
         ASSERT_TRUE(Handshake(raw, port));
         const std::string frame =
             wire::BuildFrame(wire::kCommandMarker, raw.id, 0, "S 0 0 320 240 320 240 1",
                              *raw.cipher, wire::PayloadSealing::kTriple);
         linger abort{1, 0};
         setsockopt(raw.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
         SendAll(raw.fd, frame);
       }},
  };
  for (const auto& [name, attack] : attacks) {
    attack();
    ServiceSession session(port);
    ASSERT_TRUE(session.Open()) << "after " << name;
    EXPECT_EQ(Exchange(session, "PS").second.substr(0, 3), "PS ") << "after " << name;
  }
  EXPECT_EQ(SettingsFile(), settingsBefore);
}

TEST_F(ServiceTest, CloseRequestEndsTheServiceAndRecordingIsAnnounced) {
  ASSERT_TRUE(service_.listening());
  ASSERT_TRUE(test::WaitFor([] { return WindowExists(kServiceWindowClass); }));

  // A stand-in for the panel's main window receives the recording notices.
  std::mutex mutex;
  std::vector<uint64_t> notices;
  WindowRegistration panel;
  ASSERT_TRUE(panel.Register(kMainWindowClass, "Orvane", [&](const WindowMessage& message) {
    std::lock_guard lock(mutex);
    if (message.code == WM_NULL) notices.push_back(message.wParam);
  }));
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());
  Exchange(session, "PV10");
  Exchange(session, "PV00");
  EXPECT_TRUE(test::WaitFor([&] {
    std::lock_guard lock(mutex);
    return notices == std::vector<uint64_t>{kTrayAnimationStart, kTrayAnimationStop};
  }));

  const auto window = FindWindow(kServiceWindowClass);
  ASSERT_TRUE(window.has_value());
  ASSERT_TRUE(PostWindowMessage(*window, WM_CLOSE, 0, 0));
  EXPECT_TRUE(service_.WaitExit(5s));
  EXPECT_EQ(service_.exitCode(), 0);
  EXPECT_FALSE(WindowExists(kServiceWindowClass));
}

TEST_F(ServiceTest, ViewerPasswordAndRegistrationAreKept) {
  ASSERT_TRUE(service_.listening());
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());
  EXPECT_EQ(Exchange(session, "PA 0;" + Base64Encode("0123456789abcdef") + ";default").second,
            "PA 1");
  EXPECT_FALSE(ReadSetting(cfg::kAcc1).empty());

  Exchange(session, "PR 0;ann@example.com;Ann");
  EXPECT_EQ(Exchange(session, "PS").second[3], '1') << "a message is pending";
  const std::string message = Exchange(session, "PP").second;
  EXPECT_EQ(message, "PP RG1" + ReadSetting(cfg::kGateId) + " registered");
  EXPECT_EQ(Exchange(session, "PS").second.substr(3, 5), "00101");
}

// Output and exit status of orvanectl run against the service.
std::pair<std::string, int> RunCtl(uint16_t port, const std::string& arguments) {
  const std::string line = std::string(ORVANE_BINARY_DIR "/bin/orvanectl --port ") +
                           std::to_string(port) + " " + arguments + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(ServiceTest, CommandLineClientWorksAgainstIt) {
  ASSERT_TRUE(service_.listening());
  const auto status = RunCtl(service_.port(), "status");
  EXPECT_EQ(status.second, 0) << status.first;
  EXPECT_NE(status.first.find("online: on"), std::string::npos) << status.first;

  const auto list = RunCtl(service_.port(), "send R");
  EXPECT_EQ(list.second, 0);
  EXPECT_NE(list.first.find("type 3"), std::string::npos) << list.first;
  EXPECT_NE(list.first.find("W003Demo camera 4"), std::string::npos) << list.first;

  const auto put = RunCtl(service_.port(), "send PD10");
  EXPECT_EQ(put.second, 0);
  EXPECT_NE(put.first.find("PD \\x00\\x01\\x02\\x03"), std::string::npos) << put.first;
}

// Mean colour of one quadrant of a decoded 320 x 240 picture.
std::array<int, 3> QuadrantMean(const std::vector<uint8_t>& rgb, int quadrant) {
  std::array<long, 3> sum{};
  const int x0 = quadrant % 2 * 160, y0 = quadrant / 2 * 120;
  for (int y = y0 + 20; y < y0 + 100; ++y) {
    for (int x = x0; x < x0 + 160; ++x) {
      for (int c = 0; c < 3; ++c) sum[c] += rgb[(static_cast<size_t>(y) * 320 + x) * 3 + c];
    }
  }
  return {static_cast<int>(sum[0] / (80 * 160)), static_cast<int>(sum[1] / (80 * 160)),
          static_cast<int>(sum[2] / (80 * 160))};
}

std::vector<uint8_t> DecodeFile(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  std::vector<uint8_t> rgb;
  tjhandle handle = tjInitDecompress();
  int sub = 0, space = 0;
  auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
  if (tjDecompressHeader3(handle, bytes, jpeg.size(), &width, &height, &sub, &space) == 0) {
    rgb.resize(static_cast<size_t>(width) * height * 3);
    if (tjDecompress2(handle, bytes, jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0) != 0) {
      rgb.clear();
    }
  }
  tjDestroy(handle);
  return rgb;
}

TEST_F(ServiceTest, CommandLineClientSavesTheFourMovingScenes) {
  ASSERT_TRUE(service_.listening());
  std::vector<std::vector<uint8_t>> pictures;
  for (const char* name : {"first.jpg", "second.jpg"}) {
    if (!pictures.empty()) std::this_thread::sleep_for(1100ms);
    const std::string path = (env_.appdata().path() / name).string();
    const auto saved = RunCtl(service_.port(), "picture --slot 0 -o " + path);
    ASSERT_EQ(saved.second, 0) << saved.first;
    int width = 0, height = 0;
    pictures.push_back(DecodeFile(path, width, height));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    ASSERT_FALSE(pictures.back().empty());
  }
  // Four different scenes, one per quadrant, and time goes on between the two pictures.
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) {
      EXPECT_NE(QuadrantMean(pictures[0], a), QuadrantMean(pictures[0], b)) << a << " " << b;
    }
  }
  EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
}  // namespace orvane
