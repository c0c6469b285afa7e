#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "servicelink/camera_probe.h"

struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace orvane {

// Network cameras that stream over RTSP (rtsp://, and rtsps:// where FFmpeg has TLS), read with
// FFmpeg: TCP interleaved transport unless UDP is asked for, Basic or Digest login from the
// address's user-info (percent-encoded; only the string handed to FFmpeg carries it), and every
// wait bounded by a deadline and a stop flag.

// The default RTSP ports.
inline constexpr int kRtspPort = 554;
inline constexpr int kRtspsPort = 322;

struct RtspOptions {
  CameraLogin login;
  bool udp = false;
  // Resolving the host and making the TCP connection, and then the RTSP exchange up to the first
  // packet: each bounded by `connect`.
  std::chrono::milliseconds connect{3000};
  // The longest silence while reading packets.
  std::chrono::milliseconds read{5000};
  // From the start of the stream to the first key frame that decodes (the camera test only).
  std::chrono::milliseconds firstPicture{8000};
};

// Whether the address begins with rtsp:// or rtsps:// (any case).
bool IsRtspAddress(std::string_view url);
// The address without a user-info part: the only form that goes into a log, a reply or a file.
std::string RtspAddressWithoutLogin(std::string_view url);
// The address for FFmpeg: the login, percent-encoded, as its user-info (in place of any the
// address holds); the address without login when `login.use` is false.
std::string RtspAddressWithLogin(std::string_view url, const CameraLogin& login);
// The host and port the address names (port 554, or 322 for rtsps, when it gives none); false
// when it names no host.
bool RtspHostPort(std::string_view url, std::string& host, int& port);

// "H.264", "H.265", "MJPEG", or FFmpeg's name for any other codec; whether a camera may use it.
std::string RtspCodecName(int codecId);
bool RtspCodecAccepted(int codecId);
// "H.264 1920x1080 25/s"; the rate left out when it is not known.
std::string RtspStreamText(int codecId, int width, int height, int rate);

// What opening an RTSP address found, layer by layer.
struct RtspProbe {
  std::string url;         // without login
  bool resolved = false;   // the host name resolved (or was an address)
  bool connected = false;  // a TCP connection to the RTSP port was made
  int rtspStatus = 0;      // 200 once the stream was described and set up; 401, 404 ...; 0 none
  bool loginSent = false;  // a login was given for the camera
  bool loginAccepted = false;
  int codecId = 0;  // FFmpeg's codec id of the video, 0 when none
  std::string codec;
  int width = 0, height = 0;
  int rate = 0;                  // pictures per second, rounded; 0 when not known
  bool keyFrameDecoded = false;  // the camera test's first key frame decoded
  std::string bgr;               // that picture at 320 x 240, blue, green, red, top row first
  int code = -1;                 // camera test result code
  std::string text;              // the stream as "H.264 1280x720 15/s", once known
  std::string error;             // what went wrong, for people
};

// Checks the address and makes a TCP connection to its host and port, each bounded by `connect`
// of the options and by the stop flag: the connected non-blocking socket, or -1 with the failing
// layer's result code and text in `probe` (which also gets the address without login).
int ConnectRtspCamera(const std::string& url, const RtspOptions& options,
                      const std::atomic<bool>& stop, RtspProbe& probe);
// The result code and text of an RTSP request the camera answered with `status` instead of 200.
void FailWithRtspStatus(RtspProbe& probe, int status, bool loginUsed, const std::string& detail);

// An open RTSP stream: the video track's packets, read one at a time. Not thread-safe; a stop flag
// set from another thread ends a wait within a moment.
class RtspInput {
 public:
  RtspInput();
  ~RtspInput();
  RtspInput(const RtspInput&) = delete;
  RtspInput& operator=(const RtspInput&) = delete;

  // Resolves, connects and opens the stream, and finds its video track; `probe` tells how far it
  // got and, on failure, its result code. False on failure.
  bool Open(const std::string& url, const RtspOptions& options, const std::atomic<bool>& stop,
            RtspProbe& probe);
  // The next packet of the video track (the others are skipped), waiting at most `read` of the
  // options for it. 0, or FFmpeg's error (AVERROR_EXIT when stopped or out of time).
  int ReadVideoPacket(AVPacket* packet);
  // Like ReadVideoPacket, but gives up at `deadline` too.
  int ReadVideoPacket(AVPacket* packet, std::chrono::steady_clock::time_point deadline);
  bool TimedOut() const;

  const AVCodecParameters* video() const;
  // The video track's time base.
  int timeBaseNum() const;
  int timeBaseDen() const;

 private:
  struct Interrupt;
  std::unique_ptr<Interrupt> interrupt_;
  AVFormatContext* context_ = nullptr;
  int videoIndex_ = -1;
  std::chrono::milliseconds read_{5000};
};

// Decodes a video track's packets and scales its pictures with swscale to a fixed size, as packed
// 8-bit pixels (blue-green-red or red-green-blue), rows top to bottom.
class RtspPictureDecoder {
 public:
  RtspPictureDecoder();
  ~RtspPictureDecoder();
  RtspPictureDecoder(const RtspPictureDecoder&) = delete;
  RtspPictureDecoder& operator=(const RtspPictureDecoder&) = delete;

  bool Start(const AVCodecParameters* parameters, std::string& error);
  // Feeds one packet; `onPicture` gets every decoded picture with its own size and whether it is a
  // key frame. Returns FFmpeg's error for a packet that does not decode, else 0.
  int Decode(const AVPacket* packet,
             const std::function<void(int width, int height, bool key)>& onPicture);
  // Makes `target` a reference to the picture last decoded (FFmpeg's AVFrame); false when none.
  bool ShareLast(AVFrame* target) const;
  // Scales the picture last decoded into `out` (width * height * 3 bytes).
  bool Scale(int width, int height, bool bgr, uint8_t* out);
  void Reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Opens the address and decodes its first key frame: the layered verdict of the camera test for one
// RTSP address (code 0 when the picture decoded).
RtspProbe ProbeRtspCamera(const std::string& url, const RtspOptions& options,
                          const std::atomic<bool>& cancel);

// The camera test over an RTSP base address and its candidate paths, as RunCameraTest does for
// HTTP: the first address that gives a picture ends it with 0 (the base) or 300 (a path, kept in
// path); a camera that cannot be reached ends it at once; otherwise the most telling failure.
// The text names the stream found ("H.264 1280x720 15/s") or what went wrong.
struct RtspTestOutcome {
  int code = -1;
  std::string path;  // the candidate path that worked, with code 300
  std::string text;
  std::string bgr;
  std::vector<RtspProbe> probes;
};
RtspTestOutcome RunRtspCameraTest(std::string_view base, const std::vector<std::string>& paths,
                                  const RtspOptions& options, const std::atomic<bool>& cancel,
                                  const std::function<void(int permille)>& progress);

}  // namespace orvane
