#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "servicelink/panel_account.h"
#include "servicelink/service_port.h"
#include "servicelink/session_wire.h"
#include "servicelink/tcp_client.h"

namespace orvane {

// The panel's side of the enciphered command session with the local service on 127.0.0.1:
// Open() connects and runs the handshake (the built-in account answers the service's challenge and
// receives a session identifier and key); Execute() then carries one command and its one reply at
// a time. Used by one thread; only Close() may come from another thread, to cut a blocked
// exchange short. Nothing throws: every failure is a false result, after which the caller calls
// Disconnect() and later Open() again.
class ServiceSession {
 public:
  explicit ServiceSession(uint16_t port = ServicePort());

  bool Open();
  bool IsConnected() const { return client_.IsConnected(); }
  // Sends `command` with the request type `type`; on return `type` holds the reply's type byte and
  // `reply` its payload (empty after a failure).
  bool Execute(const std::string& command, std::string& reply, uint8_t& type);
  void Disconnect() { client_.Disconnect(); }
  // Abortive close, callable from any thread.
  void Close() { client_.Close(); }

  const wire::SessionId& SessionId() const { return sessionId_; }
  uint16_t Port() const { return port_; }
  TcpClient& Client() { return client_; }

 private:
  bool ReceiveReply(std::string& reply, uint8_t& type);

  uint16_t port_;
  std::unique_ptr<wire::SessionCipher> cipher_;
  wire::SessionId sessionId_{};
  PanelAccount account_;
  TcpClient client_;
};

}  // namespace orvane
