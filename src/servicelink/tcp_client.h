#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace orvane {

// Error codes of the client's own making, kept from the socket layer it replaces; all other codes
// in LastError() are POSIX errno values.
constexpr int kErrorAlreadyConnected = 10056;
constexpr int kErrorInvalidArgument = 10022;

// A small blocking TCP client over IPv4 with no framing of its own: SendText hands the whole byte
// string to the socket, ReceiveText returns what one receive delivers (at most 8192 bytes).
// Operations never throw; they return false and leave the errno value in LastError().
//
// The client belongs to one thread. Close() may also be called from any other thread to cut an
// exchange short: a send or receive blocked in the owning thread then fails at once. The socket is
// released only when no call is using it, so a concurrent Close never frees a descriptor that a
// blocked call still holds.
class TcpClient {
 public:
  static constexpr size_t kReceiveBufferSize = 8192;

  TcpClient();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // "host:port": the port is the trimmed decimal text after the first ':' (0 when not a number or
  // missing), the host the trimmed text before it (dotted IPv4, else resolved; 0 when unknown).
  void SetRemoteAddress(std::string_view text);

  bool Connect();
  bool SendText(std::string_view data);
  // An empty result with true means the peer closed the connection.
  bool ReceiveText(std::string& data);
  // Orderly close: stops sending, drains what the peer still sends (for a bounded time) and closes.
  // Returns the error code of the close, 0 when none.
  int Disconnect();
  // Abortive close (the connection is reset). Callable from any thread.
  void Close();
  bool IsConnected() const { return connected_.load(); }

  int LastError() const { return lastError_; }
  uint16_t RemotePort() const { return remotePort_; }        // host byte order
  uint32_t RemoteAddress() const { return remoteAddress_; }  // network byte order
  const std::string& RemoteHostName() const { return remoteHostName_; }
  int SendBufferSize() const { return sendBufferSize_; }
  int ReceiveBufferSize() const { return receiveBufferSize_; }

  int sendTimeout = 300;     // seconds; also the linger time while connected
  int receiveTimeout = 300;  // seconds; 0 selects a plain close in Disconnect
  bool resolveNames = false;

 private:
  // Takes the socket for one call; -1 when there is none.
  int Acquire();
  void Release();
  // Hands out the descriptor for closing once Close or Disconnect asked for it and no call uses it
  // any longer; -1 otherwise. Called with mutex_ held; the caller closes outside the lock.
  int DetachLocked();
  void Fail(int error);

  int lastError_ = 0;
  uint16_t remotePort_ = 0;
  uint32_t remoteAddress_ = 0;
  std::string remoteHostName_;
  int sendBufferSize_ = 0;
  int receiveBufferSize_ = 0;

  std::mutex mutex_;  // guards the descriptor's life only, never held across a blocking call
  int socket_ = -1;
  int users_ = 0;
  bool closing_ = false;
  std::atomic<bool> connected_{false};
};

}  // namespace orvane
