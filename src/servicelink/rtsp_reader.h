#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "servicelink/rtsp_probe.h"

struct AVCodecParameters;
struct AVPacket;

namespace orvane {

// A reader of our own for the common kind of RTSP camera: rtsp:// over TCP interleaved with H.264
// or H.265 video. It reads the socket in large chunks, takes the RTP packets apart itself and
// hands out whole pictures (access units) with start codes, so that a stream costs a few system
// calls per picture instead of several per RTP packet. Other streams go to RtspInput.

// Reassembles the access units of an H.264 (single NAL unit, STAP-A, FU-A) or H.265 (single NAL
// unit, aggregation packet, fragmentation unit) RTP stream. A unit ends with the marker bit or
// when the timestamp changes. A sequence gap drops the broken unit and everything up to the next
// key unit, as does a unit larger than kMaxUnitBytes: what follows would not decode.
class RtpDepacketizer {
 public:
  static constexpr size_t kMaxUnitBytes = 8u << 20;

  struct Unit {
    std::vector<uint8_t> bytes;  // NAL units, each after a four-byte start code
    int64_t timestamp = 0;       // RTP time, unwrapped: 0 for the stream's first unit
    bool key = false;            // holds an IDR (H.264) or IRAP (H.265) picture
    bool parameterSets = false;  // holds a sequence parameter set
  };

  explicit RtpDepacketizer(bool h265) : h265_(h265) {}

  // Takes one RTP packet (header included); malformed packets are dropped.
  void Push(const uint8_t* data, size_t size);
  // The oldest finished unit, if any.
  bool Pop(Unit& unit);
  bool HasUnit() const { return !ready_.empty(); }
  // Whether a unit has begun and not ended yet.
  bool Assembling() const { return open_; }

 private:
  void Append(const uint8_t* nal, size_t size);
  void AppendFragment(const uint8_t* header, size_t headerSize, const uint8_t* data, size_t size,
                      bool start);
  void Finish();

  bool h265_;
  bool started_ = false;  // a packet was seen: the sequence number and timestamp below are known
  uint16_t nextSequence_ = 0;
  uint32_t lastTimestamp_ = 0;
  int64_t timestamp_ = 0;  // of the unit being assembled
  bool open_ = false;      // a unit is being assembled
  bool broken_ = false;
  bool inFragment_ = false;
  bool waitKey_ = false;
  Unit unit_;
  std::deque<Unit> ready_;
  size_t lastBytes_ = 0;  // of the last unit handed out: room kept for the next
};

// An interleaved frame ('$', channel, 16-bit length) at the start of `buffer`.
struct InterleavedFrame {
  enum Status { kIncomplete, kComplete, kRefused } status = kIncomplete;
  int channel = 0;
  size_t size = 0;  // of the payload, which follows the four header bytes
};
// `rtpChannel` is the channel whose frames must hold RTP packets (version 2, whole header); a
// frame there that cannot be one is refused, as a stream out of step would show.
InterleavedFrame ReadInterleavedFrame(std::string_view buffer, int rtpChannel);

// The Authorization header's value for a challenge (a WWW-Authenticate value, Basic or Digest
// with MD5, qop auth or none), empty for a challenge it cannot answer.
std::string RtspAuthorization(std::string_view challenge, const CameraLogin& login,
                              std::string_view method, std::string_view uri, unsigned count,
                              std::string_view clientNonce);

// An open RTSP stream read by this reader. Not thread-safe; a stop flag set from another thread
// ends a wait within a moment.
class RtspReader {
 public:
  RtspReader();
  ~RtspReader();
  RtspReader(const RtspReader&) = delete;
  RtspReader& operator=(const RtspReader&) = delete;

  // Whether this reader takes the address with these options (rtsp:// over TCP).
  static bool Takes(std::string_view url, const RtspOptions& options);

  // Connects, describes, sets up the video track and plays it, as RtspInput::Open does and with
  // its result codes and texts. False on failure; Unsupported() then tells a stream that RtspInput
  // should read instead (a codec other than H.264 and H.265).
  bool Open(const std::string& url, const RtspOptions& options, const std::atomic<bool>& stop,
            RtspProbe& probe);
  bool Unsupported() const { return unsupported_; }
  // The next access unit, waiting at most `read` of the options for data. 0, or FFmpeg's error
  // (AVERROR_EXIT when stopped or out of time, AVERROR_EOF when the camera closed the connection,
  // AVERROR_INVALIDDATA when the stream is out of step).
  int ReadVideoPacket(AVPacket* packet);
  bool TimedOut() const { return timedOut_; }
  // How long data may wait in the socket before it is read (0, the default: read as it comes).
  // While nobody looks at the pictures, reading them in batches costs fewer wake-ups.
  void SetBatchTime(std::chrono::milliseconds batch) { batch_ = batch; }

  const AVCodecParameters* video() const { return video_; }
  int timeBaseNum() const { return 1; }
  int timeBaseDen() const { return 90000; }

 private:
  struct Message;
  int Fill(std::chrono::steady_clock::time_point deadline);
  static constexpr int kMessage = 1, kUnit = 2;
  int NextMessage(Message& message, bool units, std::chrono::steady_clock::time_point deadline);
  bool Send(const std::string& method, const std::string& uri, const std::string& headers);
  int Request(const std::string& method, const std::string& uri, const std::string& headers,
              Message& response, std::chrono::steady_clock::time_point deadline);
  bool TakeParameterSets(const RtpDepacketizer::Unit& unit);
  void Close();

  int fd_ = -1;
  const std::atomic<bool>* stop_ = nullptr;
  std::chrono::milliseconds read_{5000};
  CameraLogin login_;
  std::string challenge_;  // the camera's last WWW-Authenticate, answered in every request
  unsigned nonceCount_ = 0;
  std::string clientNonce_;
  unsigned sequence_ = 0;  // CSeq
  std::string session_;
  std::string playUrl_;
  bool getParameter_ = false;  // the camera knows GET_PARAMETER (else OPTIONS keeps it alive)
  std::chrono::steady_clock::duration keepAlive_{};
  std::chrono::steady_clock::time_point nextKeepAlive_{};
  int videoChannel_ = 0;
  bool timedOut_ = false;
  bool gather_ = false;  // streaming: a burst of packets is read at once
  std::chrono::milliseconds batch_{0};
  bool unsupported_ = false;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;  // unread bytes of buffer_
  std::unique_ptr<RtpDepacketizer> depacketizer_;
  std::deque<RtpDepacketizer::Unit> early_;  // units read while opening, handed out first
  AVCodecParameters* video_ = nullptr;
  int rate_ = 0;  // pictures per second, 0 when not known
};

}  // namespace orvane
