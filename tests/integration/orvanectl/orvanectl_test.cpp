/*
 * Runs the built orvanectl binary through the shell and checks its output, error text and exit
 * codes. The service side is either an orvane_testpeer child process or a RawPeer that accepts and
 * closes at once. The status and send tests expect exit 0 and exact output. A port with no
 * listener, or a peer that drops the handshake, gives exit 2. Malformed command lines give exit 1
 * with an "orvanectl: " message.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/raw_session_peer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

extern char** environ;

namespace orvane {
namespace {

// ORVANE_BINARY_DIR is a string literal joined with "/bin/" at compile time.
const std::string kBin = ORVANE_BINARY_DIR "/bin/";

// orvane_testpeer as a child process; it ends when its standard input closes.
class PeerProcess {
 public:
  PeerProcess() {
    // in carries the test's writes to the child's standard input, and out carries the child's
    // standard output back.
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child closes the parent's ends of both pipes, so only the test holds in[1] and the child
    // sees end of input once the test closes it.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = kBin + "orvane_testpeer";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    FILE* output = fdopen(out[0], "r");
    unsigned port = 0;
    // The child's first output must be "port N"; if it is not, port stays 0, which the status test
    // rejects with its ASSERT_NE.
    EXPECT_EQ(std::fscanf(output, "port %u", &port), 1);
    // Only the port line is needed, and closing the stream also closes out[0].
    std::fclose(output);
    port_ = static_cast<uint16_t>(port);
  }
  ~PeerProcess() {
    // Closing the write end of the input pipe is what makes the child end, so the wait below can
    // return.
    close(input_);
    int status = 0;
    // Waits only when the spawn produced a positive process id.
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  uint16_t port_ = 0;
};

using Result = test::ProgramResult;

// Runs orvanectl through the shell; `args` is shell text.
Result RunCtl(const std::string& args, const std::string& environment = "") {
  // args is pasted unquoted into shell text, so quotes and backslashes inside it are interpreted
  // by the shell; environment is a VAR=value prefix that applies to this one command.
  return test::RunShell(environment + " '" + kBin + "orvanectl' " + args);
}

TEST(Orvanectl, StatusPrintsEveryFlagAndTheViewerCount) {
  PeerProcess peer;
  ASSERT_NE(peer.port(), 0);
  const Result result = RunCtl("status --port " + std::to_string(peer.port()));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "message-pending: on\noffline: off\nonline: on\nfailure: off\nshow-gate: off\n"
            "camera-frame-passive: off\nrefresh-view: off\nmanual-recording: off\n"
            "motion-detection: on\nscheduled-motion: off\nmotion-recording: off\n"
            "scheduled-recording: off\nfailure-popup: on\nviewers: 3\n");
  // The port may also come from the environment.
  EXPECT_EQ(RunCtl("status", "ORVANE_SERVICE_PORT=" + std::to_string(peer.port())).out, result.out);
}

TEST(Orvanectl, SendPassesEscapesAndPrintsTheReply) {
  PeerProcess peer;
  const std::string port = "--port " + std::to_string(peer.port()) + " ";
  // The expected outputs show a "type N" line, then the payload. Plain text comes back with type
  // 0, and "reply N …" comes back with type N. Unprintable bytes appear as \xNN and a backslash as
  // \\, while --hex prints hex bytes. After --, "--hex" is sent as text.
  const std::pair<std::string, std::string> cases[] = {
      {"send 'a\\0b\\x41\\\\'", "type 0\na\\x00bA\\\\\n"},
      {"send --type 1 --hex 'reply 144 \\x00\\xff'", "type 144\n00 ff\n"},
      {"send --type=200 'reply 200 motion'", "type 200\nmotion\n"},
      {"send ''", "type 0\n\n"},
      {"send -- --hex", "type 0\n--hex\n"},
  };
  for (const auto& [args, out] : cases) {
    const Result result = RunCtl(port + args);
    EXPECT_EQ(result.exitCode, 0) << args << ": " << result.err;
    EXPECT_EQ(result.out, out) << args;
  }
}

TEST(Orvanectl, MissingServiceAndFailedHandshakeExitWithTwo) {
  uint16_t freePort;
  {
    // The peer lives only inside this block, so its port is free and unanswered when status runs.
    test::RawPeer probe([](int) {});
    freePort = probe.port();
  }
  Result result = RunCtl("status --port " + std::to_string(freePort));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "orvanectl: no local service answers on 127.0.0.1:" + std::to_string(freePort) + "\n");

  test::RawPeer slammer([](int) {});  // accepts and closes at once
  result = RunCtl("send PS --port " + std::to_string(slammer.port()));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "orvanectl: the local service on 127.0.0.1:" + std::to_string(slammer.port()) +
                " did not complete the session handshake\n");
  EXPECT_EQ(result.out, "");
}

TEST(Orvanectl, BadCommandLinesExitWithOne) {
  // Covers a missing command, an unknown command, send without text, a type above 255, an unknown
  // escape, port 0 and an extra argument.
  for (const std::string args : {"", "frobnicate", "send", "send --type 256 PS", "send 'x\\q'",
                                 "status --port 0", "status extra"}) {
    const Result result = RunCtl(args);
    EXPECT_EQ(result.exitCode, 1) << args;
    EXPECT_NE(result.err.find("orvanectl: "), std::string::npos) << args;
  }
  EXPECT_EQ(RunCtl("--help").exitCode, 0);
}

}  // namespace
}  // namespace orvane
