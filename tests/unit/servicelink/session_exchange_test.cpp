#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <thread>

#include "base/codec.h"
#include "servicelink/service_session.h"
#include "support/blocked_thread.h"
#include "support/raw_session_peer.h"
#include "support/session_vectors.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using test::LoopbackSocket;
using test::RawPeer;
using wire::PayloadSealing;

const std::string& kKey = test::kKnownKey;
const std::string kRecord = "\x11\x22\x33\x44"s + kKey + "xyz";
const wire::SessionCipher kCipher(kKey);

struct Command {
  wire::FrameHeader header;
  std::string head;  // the 25 bytes as received
  std::string text;
};

// Reads one command frame as the service would.
Command ReadCommand(LoopbackSocket& connection) {
  Command command;
  command.head = connection.Read(wire::kFrameHeadLength);
  if (command.head.size() != wire::kFrameHeadLength) return command;
  command.header = wire::DecodeHeader(Unseal(kCipher.Triple(), command.head.substr(1)).value_or(""))
                       .value_or(wire::FrameHeader{});
  const std::string payload = connection.Read(command.header.length);
  if (!payload.empty()) command.text = Unseal(kCipher.Triple(), payload).value_or("?");
  return command;
}

// A reply frame with a header written by hand, so tests can lie in it.
std::string ReplyFrame(uint8_t type, std::string_view payload, PayloadSealing sealing,
                       uint32_t crcDelta = 0, std::optional<uint32_t> length = std::nullopt) {
  std::string body(payload);
  if (!payload.empty() && sealing == PayloadSealing::kTriple)
    body = Seal(kCipher.Triple(), payload);
  if (!payload.empty() && sealing == PayloadSealing::kSingle)
    body = Seal(kCipher.Single(), payload);
  const wire::FrameHeader header{{0x11, 0x22, 0x33, 0x44},
                                 Crc32(payload) + crcDelta,
                                 type,
                                 length.value_or(static_cast<uint32_t>(body.size()))};
  return "\x03"s + Seal(kCipher.Triple(), wire::EncodeHeader(header)) + body;
}

// Runs one granted session against a peer script that answers each command.
class ExchangeTest : public ::testing::Test {
 protected:
  // Closes the session and joins the peer's thread when it goes out of scope. The scripts use the
  // test's own variables, so it is declared after them and ends the thread before they go.
  struct Served {
    ExchangeTest& test;
    ~Served() { test.TearDown(); }
  };

  [[nodiscard]] Served Serve(std::function<void(LoopbackSocket& connection)> script) {
    peer_ = std::make_unique<RawPeer>([script = std::move(script)](LoopbackSocket& connection) {
      RawPeer::Handshake(connection, kRecord);
      script(connection);
    });
    session_ = std::make_unique<ServiceSession>(peer_->port());
    EXPECT_TRUE(session_->Open()) << "the handshake failed";
    return Served{*this};
  }
  void TearDown() override {
    if (session_) session_->Close();
    session_.reset();
    peer_.reset();
  }

  std::unique_ptr<RawPeer> peer_;
  std::unique_ptr<ServiceSession> session_;
};

TEST_F(ExchangeTest, EmptyCommandIs25BytesAndEmptyReplySucceeds) {
  Command seen;
  const Served served = Serve([&](LoopbackSocket& connection) {
    seen = ReadCommand(connection);
    connection.SendAll(ReplyFrame(0x81, "", PayloadSealing::kClear));
    connection.Read(1);
  });
  std::string reply = "stale";
  uint8_t type = 1;
  ASSERT_TRUE(session_->Execute("", reply, type));
  EXPECT_EQ(reply, "");
  EXPECT_EQ(type, 0x81);
  EXPECT_EQ(seen.head.size(), 25u);
  EXPECT_EQ(seen.header.checksum, 0u);
  EXPECT_EQ(seen.header.length, 0u);
  EXPECT_EQ(seen.header.type, 1);
  EXPECT_EQ(seen.header.sessionId, (wire::SessionId{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(ExchangeTest, KnownReplyFrameIsOpenedAndItsSessionIdIsCarriedOn) {
  Command first, second;
  const Served served = Serve([&](LoopbackSocket& connection) {
    first = ReadCommand(connection);
    // Computed with openssl: type 4, "JPEG-part", session id 55 66 77 88.
    connection.SendAll(test::kKnownReplyFrame);
    second = ReadCommand(connection);
    connection.SendAll(ReplyFrame(0, "ok", PayloadSealing::kTriple));
    connection.Read(1);
  });
  std::string reply;
  uint8_t type = 0;
  ASSERT_TRUE(session_->Execute("PS", reply, type));
  EXPECT_EQ(reply, "JPEG-part");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(first.text, "PS");
  EXPECT_EQ(first.head.size() + first.header.length, 41u);
  EXPECT_EQ(first.header.checksum, Crc32("PS"));

  type = 0;
  const std::string longCommand = "PX \0test_start\0"s + std::string(85, 'a');
  ASSERT_TRUE(session_->Execute(longCommand, reply, type));
  EXPECT_EQ(second.header.sessionId, (wire::SessionId{0x55, 0x66, 0x77, 0x88}));
  EXPECT_EQ(second.text, longCommand);
  EXPECT_EQ(second.head.size() + second.header.length, 137u);
  // The reply's own header brings the identifier back.
  EXPECT_EQ(session_->SessionId(), (wire::SessionId{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(ExchangeTest, ReplyArrivingInPiecesIsAssembled) {
  const std::string payload(30000, 'p');
  const Served served = Serve([&](LoopbackSocket& connection) {
    ReadCommand(connection);
    const std::string frame = ReplyFrame(9, payload, PayloadSealing::kTriple);
    for (size_t pos = 0; pos < frame.size(); pos += 7000) {
      connection.SendAll(frame.substr(pos, 7000));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    connection.Read(1);
  });
  std::string reply;
  uint8_t type = 0;
  ASSERT_TRUE(session_->Execute("L 20260101:0:0", reply, type));
  EXPECT_EQ(type, 9);
  EXPECT_EQ(reply, payload);
}

struct ReplyCase {
  const char* name;
  std::function<std::string()> frame;  // what the peer writes in answer
  bool ok;
  std::string reply;
};

TEST_F(ExchangeTest, RepliesAreOpenedByTypeAndCheckedBeforeUse) {
  const auto flip = [](std::string frame, size_t pos) {
    frame[pos < frame.size() ? pos : frame.size() - 1] ^= 0x01;
    return frame;
  };
  const ReplyCase cases[] = {
      {"clear 0x90", [] { return ReplyFrame(0x90, "clear\0text"s, PayloadSealing::kClear); }, true,
       "clear\0text"s},
      {"clear 0x90, wrong checksum",
       [] { return ReplyFrame(0x90, "clear", PayloadSealing::kClear, 1); }, false, ""},
      {"200 is triple DES", [] { return ReplyFrame(200, "motion!!", PayloadSealing::kTriple); },
       true, "motion!!"},
      {"200 in the clear", [] { return ReplyFrame(200, "motion!!", PayloadSealing::kClear); },
       false, ""},
      {"1 is single DES", [] { return ReplyFrame(1, "part", PayloadSealing::kSingle); }, true,
       "part"},
      {"1 sealed with triple DES", [] { return ReplyFrame(1, "part", PayloadSealing::kTriple); },
       false, ""},
      {"4 sealed with triple DES", [] { return ReplyFrame(4, "last", PayloadSealing::kTriple); },
       false, ""},
      {"wrong checksum", [] { return ReplyFrame(0, "PS 0", PayloadSealing::kTriple, 1); }, false,
       ""},
      {"header byte flipped",
       [&] { return flip(ReplyFrame(0, "PS 0", PayloadSealing::kTriple), 20); }, false, ""},
      {"payload byte flipped",
       [&] { return flip(ReplyFrame(0, "PS 0", PayloadSealing::kTriple), 40); }, false, ""},
      {"unreadable payload announcing an empty text's checksum",
       [] { return ReplyFrame(0, "garbage!", PayloadSealing::kClear, 0u - Crc32("garbage!")); },
       false, ""},
      {"wrong marker",
       [] { return "\x02"s + ReplyFrame(0, "PS", PayloadSealing::kTriple).substr(1); }, false, ""},
      {"24 bytes only", [] { return ReplyFrame(0, "", PayloadSealing::kTriple).substr(0, 24); },
       false, ""},
      {"empty length with bytes after it",
       [] { return ReplyFrame(0, "", PayloadSealing::kTriple) + "x"; }, false, ""},
      {"payload cut short",
       [] { return ReplyFrame(0, "PS 0", PayloadSealing::kTriple).substr(0, 30); }, false, ""},
      {"announces 2 GiB", [] { return ReplyFrame(0, "PS", PayloadSealing::kTriple, 0, 1u << 31); },
       false, ""},
  };
  for (const ReplyCase& c : cases) {
    const Served served = Serve([&](LoopbackSocket& connection) {
      ReadCommand(connection);
      connection.SendAll(c.frame());
      connection.EndWriting();  // a cut-short reply ends in a close, not a wait
      connection.Read(1);
    });
    std::string reply = "stale";
    uint8_t type = 0;
    EXPECT_EQ(session_->Execute("PS", reply, type), c.ok) << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
  }
}

// Well-sealed headers in front of random payloads of every type: nothing of it may be taken as a
// valid reply, and nothing may be read past what arrived.
TEST_F(ExchangeTest, RandomPayloadsBehindValidHeadersFail) {
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::string payload(1 + random() % 80, '\0');
    for (char& c : payload) c = static_cast<char>(random());
    const auto type = static_cast<uint8_t>(random());
    const uint32_t checksum = random() | 1;  // never the checksum of an empty text
    const Served served = Serve([&](LoopbackSocket& connection) {
      ReadCommand(connection);
      const wire::FrameHeader header{
          {0x11, 0x22, 0x33, 0x44}, checksum, type, static_cast<uint32_t>(payload.size())};
      connection.SendAll("\x03"s + Seal(kCipher.Triple(), wire::EncodeHeader(header)) + payload);
      connection.EndWriting();
      connection.Read(1);
    });
    std::string reply;
    uint8_t replyType = 0;
    EXPECT_FALSE(session_->Execute("PS", reply, replyType)) << round;
    EXPECT_EQ(reply, "") << round;
  }
}

TEST_F(ExchangeTest, HeaderSessionIdIsTakenEvenWhenThePayloadFails) {
  const Served served = Serve([&](LoopbackSocket& connection) {
    ReadCommand(connection);
    std::string body = Seal(kCipher.Triple(), "PS 0");
    const wire::FrameHeader header{
        {9, 8, 7, 6}, Crc32("PS 0") + 1, 0, static_cast<uint32_t>(body.size())};
    connection.SendAll("\x03"s + Seal(kCipher.Triple(), wire::EncodeHeader(header)) + body);
    connection.Read(1);
  });
  std::string reply;
  uint8_t type = 0;
  EXPECT_FALSE(session_->Execute("PS", reply, type));
  EXPECT_EQ(session_->SessionId(), (wire::SessionId{9, 8, 7, 6}));
}

TEST_F(ExchangeTest, CloseFromAnotherThreadEndsABlockedExecute) {
  std::promise<void> seen, release;
  auto commandSeen = seen.get_future();
  auto released = release.get_future().share();
  const Served served = Serve([&seen, released](LoopbackSocket& connection) {
    if (ReadCommand(connection).text == "PS") seen.set_value();
    // Never answers on its own; lets go at the latest well after the test stopped waiting.
    released.wait_for(3 * test::kDeadline);
  });
  std::atomic<pid_t> executor{0};
  auto executing = std::async(std::launch::async, [&] {
    executor = test::CurrentThreadId();
    std::string reply;
    uint8_t type = 0;
    return session_->Execute("PS", reply, type);
  });
  // Close only once Execute really waits for the reply: a Close before it would fail it without a
  // wake-up.
  ASSERT_EQ(commandSeen.wait_for(test::kDeadline), std::future_status::ready);
  ASSERT_TRUE(test::WaitUntilBlocked(executor));
  session_->Close();
  const bool ended = executing.wait_for(test::kDeadline) == std::future_status::ready;
  release.set_value();  // the peer lets go, which would end an Execute that Close left blocked
  EXPECT_TRUE(ended) << "Close did not wake the blocked Execute";
  EXPECT_FALSE(executing.get());
  EXPECT_FALSE(session_->IsConnected());
}

}  // namespace
}  // namespace orvane
