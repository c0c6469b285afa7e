#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "servicelink/panel_account.h"
#include "servicelink/session_wire.h"
#include "support/loopback_socket.h"

namespace orvane::test {

// A hand-scripted service on a free loopback port: runs the script on the first connection it
// accepts, or on every connection one after the other, so a test can send exactly the bytes it
// wants, well-formed or not.
class RawPeer {
 public:
  using Script = std::function<void(LoopbackSocket& connection)>;
  enum class Serves { kFirstConnection, kEveryConnection };

  explicit RawPeer(Script script, Serves serves = Serves::kFirstConnection)
      : thread_([this, script = std::move(script), serves] {
          do {
            LoopbackSocket connection = listener_.Accept(kUntilShutdown);
            if (!connection.valid()) return;
            script(connection);
          } while (serves == Serves::kEveryConnection);
        }) {}
  ~RawPeer() {
    listener_.Shutdown();
    thread_.join();
  }

  uint16_t port() const { return listener_.port(); }

  // Runs the service's side of the handshake and grants `record` (sealed under the account key)
  // after the marker byte `first`.
  static void Handshake(LoopbackSocket& connection, const std::string& record, char first = 1) {
    connection.Read(wire::kHello.size());
    connection.SendAll(std::string(wire::kChallengeLength, 'c'));
    connection.Read(wire::kAnswerLength);
    const wire::SessionCipher account(PanelAccount().Key());
    connection.SendAll(std::string(1, first) + Seal(account.Triple(), record));
  }

 private:
  LoopbackListener listener_;  // first: the thread uses it
  std::thread thread_;
};

// What a service granted to a handshake run by hand; no cipher when it granted nothing usable.
struct SessionGrant {
  wire::SessionId id{};
  std::unique_ptr<wire::SessionCipher> cipher;  // of the session key
};

// The panel's side of the handshake up to its answer: Hello, then `token` followed by the
// challenge sealed with `key`.
inline void AnswerChallenge(LoopbackSocket& connection, const std::string& token,
                            const wire::SessionCipher& key) {
  connection.SendAll(wire::kHello);
  const std::string challenge = connection.Read(wire::kChallengeLength);
  connection.SendAll(token + Seal(key.Triple(), challenge));
}

// The panel's whole handshake with its own account, run by hand so that a test can go on sending
// frames a real session never sends.
inline SessionGrant ClientHandshake(LoopbackSocket& connection) {
  const PanelAccount account;
  const wire::SessionCipher accountCipher(account.Key());
  AnswerChallenge(connection, account.Token(), accountCipher);
  const std::string grant = connection.Read(wire::kGrantLength);
  SessionGrant granted;
  if (grant.size() != wire::kGrantLength) return granted;
  const auto record = Unseal(accountCipher.Triple(), std::string_view(grant).substr(1));
  if (!record || record->size() != wire::kGrantRecordLength) return granted;
  std::copy_n(record->begin(), granted.id.size(), granted.id.begin());
  granted.cipher = std::make_unique<wire::SessionCipher>(record->substr(4, 16));
  return granted;
}

}  // namespace orvane::test
