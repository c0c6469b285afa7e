#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/raw_tls_connection.h"
#include "support/wait_for.h"

namespace orvane::test {

// Connections from one address that each complete TLS and then send the start of a request a byte
// at a time, one byte every `pace`, never finishing its header: a client that wants to hold a
// server's connections for as long as it can. A thread of its own drives them all until the server
// has ended each of them or the object goes (which joins it); tests wait for its rounds and for the
// end on a condition, with deadlines.
class SlowSenders {
 public:
  struct Tally {
    int handshaken = 0;  // completed TLS
    int refused = 0;     // ended by the server before TLS was complete
    int open = 0;        // not ended yet
    // The longest time from the start to its end of a connection that completed TLS.
    std::chrono::milliseconds longestOpen{0};
  };

  SlowSenders(uint16_t port, std::string from, int count, std::chrono::milliseconds pace)
      : port_(port), from_(std::move(from)), count_(count), pace_(pace) {
    if (pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~SlowSenders() {
    if (write(stop_[1], "x", 1) != 1) {
      // A full pipe already holds a stop.
    }
    thread_.join();
    close(stop_[0]);
    close(stop_[1]);
  }
  SlowSenders(const SlowSenders&) = delete;
  SlowSenders& operator=(const SlowSenders&) = delete;

  // True once every connection still open has sent its byte of the given round (the first is sent
  // once `pace` has passed), or the server has ended them all.
  bool WaitForRound(int round, std::chrono::milliseconds deadline = kDeadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return rounds_ >= round || finished_; });
  }
  // True once the server has ended every connection.
  bool WaitAllEnded(std::chrono::milliseconds deadline = kDeadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return finished_; });
  }
  Tally tally() const {
    std::lock_guard lock(mutex_);
    return tally_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  struct Sender {
    RawTlsConnection connection;
    size_t sent = 0;
    bool wasReady = false;
    bool ended = false;
  };

  // The byte a connection sends as its n-th: a request line, a header field and then the value of
  // another field that never ends.
  static char ByteAt(size_t n) {
    static constexpr std::string_view kStart = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    return n < kStart.size() ? kStart[n] : 'a';
  }

  void Run() {
    const auto start = Clock::now();
    std::vector<Sender> senders(static_cast<size_t>(count_));
    auto nextByte = start + pace_;
    int open = count_;
    auto end = [&](Sender& s) {
      s.ended = true;
      --open;
      std::lock_guard lock(mutex_);
      if (s.wasReady) {
        tally_.longestOpen =
            std::max(tally_.longestOpen,
                     std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
      } else {
        ++tally_.refused;
      }
      tally_.open = open;
    };
    {
      std::lock_guard lock(mutex_);
      tally_.open = open;
    }
    for (Sender& s : senders) {
      s.connection = RawTlsConnection::Start(port_, from_);
      if (s.connection.fd() < 0) end(s);
    }
    for (;;) {
      std::vector<pollfd> fds{{stop_[0], POLLIN, 0}};
      std::vector<Sender*> polled;
      for (Sender& s : senders) {
        if (s.ended) continue;
        fds.push_back({s.connection.fd(), s.connection.wants(), 0});
        polled.push_back(&s);
      }
      if (polled.empty()) break;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextByte - Clock::now());
      const int timeout =
          static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
      if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
      if (fds[0].revents != 0) break;
      for (size_t i = 0; i < polled.size(); ++i) {
        Sender& s = *polled[i];
        if (fds[i + 1].revents == 0) continue;
        if (!s.wasReady) {
          const RawTlsConnection::State state = s.connection.Handshake();
          if (state == RawTlsConnection::State::kReady) {
            s.wasReady = true;
            std::lock_guard lock(mutex_);
            ++tally_.handshaken;
          } else if (state == RawTlsConnection::State::kEnded) {
            end(s);
          }
        } else if (!s.connection.ReadAvailable()) {
          end(s);
        }
      }
      if (Clock::now() < nextByte) continue;
      for (Sender& s : senders) {
        if (s.ended || !s.connection.ready()) continue;
        const char byte = ByteAt(s.sent++);
        if (!s.connection.Send(std::string_view(&byte, 1), std::chrono::milliseconds(0)) &&
            !s.connection.ready()) {
          end(s);
        }
      }
      nextByte += pace_;
      {
        std::lock_guard lock(mutex_);
        ++rounds_;
      }
      changed_.notify_all();
    }
    {
      std::lock_guard lock(mutex_);
      finished_ = open == 0;
    }
    changed_.notify_all();
  }

  const uint16_t port_;
  const std::string from_;
  const int count_;
  const std::chrono::milliseconds pace_;
  int stop_[2] = {-1, -1};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int rounds_ = 0;
  bool finished_ = false;
  Tally tally_;

  std::thread thread_;
};

// A request that breaks a server's limits: `head` is sent whole, then `piece` over and over until
// the server ends the connection or `limit` bytes have gone. When the head alone breaks them,
// `refusedHead` is the answer it must get before any more is sent.
struct RequestFlood {
  std::string what;
  std::string head;
  std::string piece;
  size_t limit = 0;
  int refusedHead = 0;
};

// The ways of making an HTTPS server hold a large request, each starting with `requestLine`
// ("METHOD /path HTTP/1.1") and `fields` (whole header lines, as credentials): a chunked body
// without end, a declared body of 100 MB, a request line of 100 MB, a flood of tiny header fields
// and a header field without end. The limits are well above what the socket buffers on both sides
// take in while a server reads nothing (a few MB): a sender reaches them only when it is read.
inline std::vector<RequestFlood> LimitBreakingRequests(const std::string& requestLine,
                                                       const std::string& fields = {}) {
  constexpr size_t kMiB = 1024 * 1024;
  const std::string kilos(64 * 1024, 'a');
  const std::string head = requestLine + "\r\nHost: 127.0.0.1\r\n" + fields;
  std::string tinyFields;
  for (int i = 0; i < 1000; ++i) tinyFields += "X: y\r\n";
  return {
      {"a chunked body without end", head + "Transfer-Encoding: chunked\r\n\r\n",
       "10000\r\n" + kilos + "\r\n", 32 * kMiB, 0},
      {"a declared body of 100 MB", head + "Content-Length: 104857600\r\n\r\n", kilos, 32 * kMiB,
       413},
      {"a request line of 100 MB", requestLine.substr(0, requestLine.find(' ') + 2), kilos,
       100 * kMiB, 0},
      {"a flood of header fields", head, tinyFields, 32 * kMiB, 0},
      {"a header field without end", head + "X-Long: ", kilos, 32 * kMiB, 0},
  };
}

// Sends the flood from `from` and expects the server to end the connection long before the limit,
// with a refusal (4xx) when an answer arrived before the end.
inline void ExpectCutEarly(uint16_t port, const RequestFlood& flood, const std::string& from) {
  SCOPED_TRACE(flood.what);
  RawTlsConnection connection = RawTlsConnection::Open(port, from);
  ASSERT_TRUE(connection.ready());
  ASSERT_TRUE(connection.Send(flood.head));
  if (flood.refusedHead != 0) {
    EXPECT_EQ(connection.ReadAnswer().status, flood.refusedHead) << "before the body was sent";
  }
  const size_t sent = connection.Flood(flood.piece, flood.limit);
  EXPECT_LT(sent, flood.limit) << "the server read it all";
  if (sent == flood.limit) return;
  EXPECT_TRUE(connection.Ended()) << "the server neither reads nor ends the connection";
  const RawHttpAnswer answer = connection.ReadAnswer(std::chrono::milliseconds(0));
  if (answer.status != 0) {
    EXPECT_TRUE(answer.status >= 400 && answer.status < 500) << answer.head;
  }
  std::cout << flood.what << ": cut after " << sent / 1024 << " KiB"
            << (answer.status ? ", answered " + std::to_string(answer.status) : std::string())
            << "\n";
}

// Requests sent one after another on one connection until the server ends it or `most` have been
// answered with `status`; how many were.
inline int AnswersOnOneConnection(uint16_t port, const std::string& request, int status, int most,
                                  const std::string& from) {
  RawTlsConnection connection = RawTlsConnection::Open(port, from);
  int answered = 0;
  while (answered < most && connection.Send(request) && connection.ReadAnswer().status == status) {
    ++answered;
  }
  return answered;
}

// While `count` slow senders from `from` hold what they can of the server on `port` (a byte every
// second), the honest request (from another address) is answered in less than a second again and
// again; and the server ends every slow connection within `cut` of its start, as a deadline for a
// request's header would.
inline void ExpectServedDuringSlowSenders(
    uint16_t port, const std::string& from, int count,
    const std::function<RawHttpAnswer(std::chrono::milliseconds deadline)>& honest,
    std::chrono::milliseconds cut) {
  SlowSenders slow(port, from, count, std::chrono::seconds(1));
  for (int round = 1; round <= 7; round += 2) {
    ASSERT_TRUE(slow.WaitForRound(round));
    const auto start = std::chrono::steady_clock::now();
    // A request held up for long has failed already; the next round need not wait for it.
    const RawHttpAnswer answer = honest(std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(answer.status, 200) << "round " << round << "\n" << answer.head;
    EXPECT_LT(took, std::chrono::seconds(1)) << "round " << round;
  }
  EXPECT_TRUE(slow.WaitAllEnded(cut)) << "slow senders still held connections";
  const SlowSenders::Tally tally = slow.tally();
  EXPECT_GT(tally.handshaken, 0) << "no slow sender got in";
  std::cout << tally.handshaken << " slow senders got in, " << tally.refused
            << " were refused, the last was cut after " << tally.longestOpen.count() << " ms\n";
}

}  // namespace orvane::test
