/*
 * Opens RTSP camera addresses with FFmpeg and tests them layer by layer: address syntax, host
 * resolution, TCP connection, the RTSP exchange, stream analysis and decoding of a first key
 * frame. ConnectRtspCamera checks the lower layers with a socket of its own. RtspInput::Open
 * closes that socket and lets FFmpeg connect again, with an interrupt callback that reads a shared
 * stop flag and a deadline reset before each blocking call. RtspPictureDecoder turns the video
 * packets into pictures and scales the last one. ProbeRtspCamera chains input and decoder for one
 * address into an RtspProbe, and RunRtspCameraTest runs it over the base address and candidate
 * paths, keeping the most telling failure.
 */
#include "servicelink/rtsp_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "servicelink/camera_test_reply.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks at the stop flag.
constexpr milliseconds kStopCheck{20};
// A stream whose key frames fail to decode this often does not decode.
constexpr int kKeyFramesThatMayFail = 3;
// The stream time read to learn a stream's codec parameters and rate.
constexpr int kAnalyzeSeconds = 2;

// Called by Open and Start before any FFmpeg use; std::call_once runs the setup a single time even
// when first calls race on several threads.
void InitFfmpeg() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Failures come back as return values; nothing of FFmpeg's goes to a terminal or a log.
    av_log_set_level(AV_LOG_QUIET);
    avformat_network_init();
  });
}

std::string ErrorText(int code) {
  // Zero-filled so the returned text always ends inside the buffer.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The parts of an address: scheme with "://", user-info, host and port, and the rest.
struct Parts {
  std::string_view scheme;
  std::string_view userInfo;
  std::string_view hostPort;
  std::string_view rest;
  // Stays false when the address has no "://"; then every part is empty.
  bool ok = false;
};

Parts Split(std::string_view url) {
  Parts parts;
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return parts;
  parts.scheme = url.substr(0, schemeEnd + 3);
  std::string_view after = url.substr(schemeEnd + 3);
  // find returns npos when there is no slash; clamping to the size makes the whole remainder the
  // authority and leaves rest empty.
  const size_t authorityEnd = std::min(after.find('/'), after.size());
  std::string_view authority = after.substr(0, authorityEnd);
  parts.rest = after.substr(authorityEnd);
  // rfind takes the last '@', so a password holding '@' stays in the user-info: "a@b:c@cam" gives
  // userInfo "a@b:c" and host "cam".
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.userInfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  parts.hostPort = authority;
  parts.ok = true;
  return parts;
}

// Keeps letters, digits and the four unreserved marks and writes every other byte as %XX in
// upper-case hex, so ':' '@' or '/' in a login cannot end the user-info early: "p@ss:1" becomes
// "p%40ss%3A1".
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// Resolves a host name on a thread of its own, so that a stop or the time limit ends the wait even
// while the resolver hangs; the thread finishes on its own.
bool Resolve(const std::string& host, int port, const std::atomic<bool>& stop,
             Clock::time_point deadline, std::vector<sockaddr_storage>& addresses,
             std::string& error) {
  // Held through a shared_ptr so the detached thread can still write its result after Resolve has
  // returned on a stop or a timeout.
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = 0;
    std::vector<sockaddr_storage> addresses;
  };
  auto shared = std::make_shared<Shared>();
  // Host and port are captured by value for the same reason: the caller's strings may be gone when
  // getaddrinfo returns.
  std::thread([shared, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    // The lock is taken only after the lookup, so the waiting loop is never held up by a slow
    // resolver.
    std::lock_guard lock(shared->mutex);
    shared->result = result;
    for (addrinfo* a = found; a; a = a->ai_next) {
      sockaddr_storage address{};
      // The copy is clamped to the storage size.
      std::memcpy(&address, a->ai_addr, std::min<size_t>(a->ai_addrlen, sizeof(address)));
      shared->addresses.push_back(address);
    }
    if (found) freeaddrinfo(found);
    shared->finished = true;
    shared->done.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  // finished is tested before the stop flag and the deadline, so a result that is already in wins
  // over both; wait_for releases the mutex for up to 20 ms per turn.
  while (!shared->finished) {
    if (stop.load()) {
      error = "cancelled";
      return false;
    }
    if (Clock::now() >= deadline) {
      error = "the host name did not resolve in time";
      return false;
    }
    shared->done.wait_for(lock, kStopCheck);
  }
  if (shared->result != 0 || shared->addresses.empty()) {
    // The text begins with "no such", which ConnectRtspCamera uses to tell this case from a
    // timeout.
    error = "no such host (" + std::string(gai_strerror(shared->result)) + ")";
    return false;
  }
  addresses = shared->addresses;
  return true;
}

// Makes a TCP connection to one of the addresses and hands over its non-blocking socket in `fd`.
// 0 on success, else errno (ETIMEDOUT at the deadline, ECANCELED when stopped).
int ConnectTcp(const std::vector<sockaddr_storage>& addresses, const std::atomic<bool>& stop,
               Clock::time_point deadline, int& fd) {
  fd = -1;
  // The answer when the list is empty.
  int lastError = ECONNREFUSED;
  // Addresses are tried in the resolver's order; the first that connects wins, and a refusal on
  // one moves on to the next.
  for (const sockaddr_storage& address : addresses) {
    const int socketFd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socketFd < 0) {
      lastError = errno;
      continue;
    }
    // connect needs the length of the family's own address structure, not that of the larger
    // storage.
    const socklen_t length =
        address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    int result = connect(socketFd, reinterpret_cast<const sockaddr*>(&address), length);
    // A non-blocking connect answers EINPROGRESS; the socket is then polled for writability in 20
    // ms slices so the stop flag and deadline are seen in time.
    if (result != 0 && errno == EINPROGRESS) {
      result = -1;
      // Stays ETIMEDOUT when the loop ends at the deadline without the socket becoming writable.
      lastError = ETIMEDOUT;
      while (!stop.load() && Clock::now() < deadline) {
        pollfd p{socketFd, POLLOUT, 0};
        // A poll that times out or is interrupted just tries again.
        if (poll(&p, 1, static_cast<int>(kStopCheck.count())) <= 0) continue;
        int error = 0;
        socklen_t size = sizeof(error);
        // Once writable, SO_ERROR holds the connection's outcome: 0 for connected, else its errno
        // such as ECONNREFUSED.
        getsockopt(socketFd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0) result = 0;
        lastError = error;
        break;
      }
      // A stop overrides whatever error the wait saw.
      if (stop.load()) lastError = ECANCELED;
    } else if (result != 0) {
      lastError = errno;
    }
    if (result == 0) {
      fd = socketFd;
      return 0;
    }
    close(socketFd);
    // A stop or a passed deadline ends the whole attempt; other errors go on to the next address.
    if (lastError == ECANCELED || Clock::now() >= deadline) return lastError;
  }
  return lastError;
}

// The RTSP status behind FFmpeg's error for a failed request, 0 when it is no such error.
int RtspStatusOf(int error) {
  switch (error) {
    case AVERROR_HTTP_BAD_REQUEST:
      return 400;
    case AVERROR_HTTP_UNAUTHORIZED:
      return 401;
    case AVERROR_HTTP_FORBIDDEN:
      return 403;
    case AVERROR_HTTP_NOT_FOUND:
      return 404;
    case AVERROR_HTTP_OTHER_4XX:
      // 499 stands for every other 4xx status FFmpeg folds into one error; FailWithRtspStatus
      // reports it with FFmpeg's text as the detail.
      return 499;
    case AVERROR_HTTP_SERVER_ERROR:
      return 500;
    default:
      return 0;
  }
}

// Prefers the average rate, falls back to r_frame_rate, and gives 0 when neither is known;
// 30000/1001 rounds to 30.
int RoundedRate(const AVStream* stream) {
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 0;
  return static_cast<int>(std::lround(av_q2d(rate)));
}

// Sets only the code and text; the layer flags already set in the probe stay, so the verdict still
// shows how far the test got.
void Fail(RtspProbe& probe, int code, std::string error) {
  probe.code = code;
  probe.error = std::move(error);
}

}  // namespace

bool IsRtspAddress(std::string_view url) {
  return StartsWithNoCase(url, "rtsp://") || StartsWithNoCase(url, "rtsps://");
}

std::string RtspAddressWithoutLogin(std::string_view url) {
  const Parts parts = Split(url);
  if (!parts.ok) return std::string(url);
  return std::string(parts.scheme) + std::string(parts.hostPort) + std::string(parts.rest);
}

std::string RtspAddressWithLogin(std::string_view url, const CameraLogin& login) {
  const Parts parts = Split(url);
  // Any user-info in `url` is dropped; with login.use false, or an address without "://", the
  // result matches RtspAddressWithoutLogin.
  if (!parts.ok || !login.use) return RtspAddressWithoutLogin(url);
  return std::string(parts.scheme) + PercentEncode(login.user) + ":" +
         PercentEncode(login.password) + "@" + std::string(parts.hostPort) +
         std::string(parts.rest);
}

bool RtspHostPort(std::string_view url, std::string& host, int& port) {
  const Parts parts = Split(url);
  if (!parts.ok) return false;
  // The default port follows the scheme and stays when the address gives none or ends in a bare
  // ':'.
  port = StartsWithNoCase(url, "rtsps://") ? kRtspsPort : kRtspPort;
  std::string_view hostPort = parts.hostPort;
  std::string_view portText;
  // "[fe80::1]:8554" gives host "fe80::1" and port 8554.
  if (hostPort.starts_with('[')) {  // [IPv6]:port
    const size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(hostPort.substr(1, close - 1));
    if (close + 1 < hostPort.size() && hostPort[close + 1] == ':')
      portText = hostPort.substr(close + 2);
  } else {
    const size_t colon = hostPort.rfind(':');
    // With no colon, npos makes the substring the whole host-port.
    host = std::string(hostPort.substr(0, colon));
    if (colon != std::string_view::npos) portText = hostPort.substr(colon + 1);
  }
  if (!portText.empty()) {
    int value = 0;
    for (const char c : portText) {
      // value is checked before each multiply so a long run of digits cannot overflow: "99999999"
      // stops once 99999 is reached.
      if (c < '0' || c > '9' || value > 65535) return false;
      value = value * 10 + (c - '0');
    }
    // A last digit can still push past the range, and port 0 is refused: "70000" ends here.
    if (value <= 0 || value > 65535) return false;
    port = value;
  }
  return !host.empty();
}

std::string RtspCodecName(int codecId) {
  switch (codecId) {
    case AV_CODEC_ID_H264:
      return "H.264";
    case AV_CODEC_ID_HEVC:
      return "H.265";
    case AV_CODEC_ID_MJPEG:
      return "MJPEG";
    default:
      return avcodec_get_name(static_cast<AVCodecID>(codecId));
  }
}

bool RtspCodecAccepted(int codecId) {
  return codecId == AV_CODEC_ID_H264 || codecId == AV_CODEC_ID_HEVC || codecId == AV_CODEC_ID_MJPEG;
}

// (H.264, 1280, 720, 15) gives "H.264 1280x720 15/s"; with size 0x0 and rate 15, "H.264 15/s".
std::string RtspStreamText(int codecId, int width, int height, int rate) {
  std::string text = RtspCodecName(codecId);
  if (width > 0 && height > 0) text += " " + std::to_string(width) + "x" + std::to_string(height);
  if (rate > 0) text += " " + std::to_string(rate) + "/s";
  return text;
}

int ConnectRtspCamera(const std::string& url, const RtspOptions& options,
                      const std::atomic<bool>& stop, RtspProbe& probe) {
  using namespace camera_test;
  // Set first, so every verdict, even an early failure, carries the address without its login.
  probe.url = RtspAddressWithoutLogin(url);
  probe.loginSent = options.login.use;

  if (!IsRtspAddress(url)) {
    Fail(probe, kNoPicture, "not an rtsp:// address");
    return -1;
  }
  for (const char c : url) {
    // Every byte up to and including the space is refused.
    if (static_cast<unsigned char>(c) <= ' ') {
      Fail(probe, kNoPicture, "the address holds spaces or control characters");
      return -1;
    }
  }
  std::string host;
  int port = 0;
  if (!RtspHostPort(url, host, port)) {
    Fail(probe, kNoPicture, "the address names no host and port");
    return -1;
  }

  // Host and TCP first, on their own, so that the verdict says which layer failed.
  std::vector<sockaddr_storage> addresses;
  std::string error;
  // Resolving and connecting each get their own `connect` limit, so with the default 3000 ms the
  // two layers may take up to 6 s together.
  if (!Resolve(host, port, stop, Clock::now() + options.connect, addresses, error)) {
    // A stop is reported as cancelled whatever the text says; otherwise the "no such" text tells a
    // missing host from a resolver that ran out of time.
    Fail(probe,
         stop.load() ? kCancelled : (error.starts_with("no such") ? kNoSuchAddress : kTimeout),
         error);
    return -1;
  }
  probe.resolved = true;
  int fd = -1;
  const int connectError = ConnectTcp(addresses, stop, Clock::now() + options.connect, fd);
  if (connectError != 0) {
    switch (connectError) {
      case ECANCELED:
        Fail(probe, kCancelled, "cancelled");
        break;
      case ETIMEDOUT:
        Fail(probe, kTimeout, "no TCP connection in time");
        break;
      case ENETUNREACH:
      case EHOSTUNREACH:
        Fail(probe, kNoRoute, "no route to the camera");
        break;
      // Every other errno, a refusal included, is reported as a refused connection.
      default:
        Fail(probe, kNoSuchAddress, "connection refused");
        break;
    }
    return -1;
  }
  probe.connected = true;
  // The caller owns the socket and must close it.
  return fd;
}

void FailWithRtspStatus(RtspProbe& probe, int status, bool loginUsed, const std::string& detail) {
  using namespace camera_test;
  probe.rtspStatus = status;
  const std::string rtsp = "RTSP " + std::to_string(status);
  // 401 and 403 both point at the login; the wording depends on whether one was sent.
  if (status == 401 || status == 403) {
    Fail(probe, kAuthNeeded,
         loginUsed ? "the login was refused (" + rtsp + ")"
                   : "the camera asks for a login (" + rtsp + ")");
  } else if (status == 404) {
    Fail(probe, kNoPicture, "no stream at this path (RTSP 404)");
  } else {
    Fail(probe, kNoPicture, "the camera refused the stream (" + rtsp + ": " + detail + ")");
  }
}

// ---- RtspInput ----

struct RtspInput::Interrupt {
  // Set by Open; the flag must outlive every read of the input.
  const std::atomic<bool>* stop = nullptr;
  // The maximum means no limit until Open or a read sets one.
  Clock::time_point deadline = Clock::time_point::max();
  bool timedOut = false;

  // FFmpeg calls this during its blocking work; a non-zero return aborts the operation, which then
  // fails with AVERROR_EXIT.
  static int Check(void* opaque) {
    auto* self = static_cast<Interrupt*>(opaque);
    if (self->stop && self->stop->load()) return 1;
    if (Clock::now() >= self->deadline) {
      // Recorded so callers can tell a deadline from a stop, since both give the same error.
      self->timedOut = true;
      return 1;
    }
    return 0;
  }
};

// FFmpeg keeps the Interrupt's address as the callback's opaque pointer, so it lives on the heap
// with the input.
RtspInput::RtspInput() : interrupt_(std::make_unique<Interrupt>()) {}

RtspInput::~RtspInput() {
  if (context_) avformat_close_input(&context_);
}

bool RtspInput::Open(const std::string& url, const RtspOptions& options,
                     const std::atomic<bool>& stop, RtspProbe& probe) {
  using namespace camera_test;
  InitFfmpeg();
  // Opening again first closes the earlier stream.
  if (context_) avformat_close_input(&context_);
  videoIndex_ = -1;
  read_ = options.read;
  interrupt_->stop = &stop;
  interrupt_->timedOut = false;
  const int fd = ConnectRtspCamera(url, options, stop, probe);
  if (fd < 0) return false;
  // The layers are checked; FFmpeg makes a connection of its own.
  close(fd);

  context_ = avformat_alloc_context();
  if (!context_) {
    Fail(probe, kUnknown, "out of memory");
    return false;
  }
  // Installed before avformat_open_input so the RTSP exchange itself can be stopped or timed out.
  context_->interrupt_callback.callback = &Interrupt::Check;
  context_->interrupt_callback.opaque = interrupt_.get();
  AVDictionary* dictionary = nullptr;
  av_dict_set(&dictionary, "rtsp_transport", options.udp ? "udp" : "tcp", 0);
  // FFmpeg takes this socket timeout in microseconds: 5000 ms becomes 5 000 000.
  av_dict_set_int(&dictionary, "timeout",
                  std::chrono::duration_cast<std::chrono::microseconds>(options.read).count(), 0);
  // The exchange up to the stream's start ends before FFmpeg's own socket timeout would turn a
  // silent camera into an unreadable answer.
  interrupt_->deadline = Clock::now() + std::min(options.connect, options.read);
  const std::string withLogin = RtspAddressWithLogin(url, options.login);
  int result = avformat_open_input(&context_, withLogin.c_str(), nullptr, &dictionary);
  // The dictionary may still hold options FFmpeg did not use; it is freed either way.
  av_dict_free(&dictionary);
  if (result < 0) {
    // avformat_open_input frees the context on failure.
    context_ = nullptr;
    probe.rtspStatus = RtspStatusOf(result);
    // Order matters: a stop is reported before a timeout, a timeout before an RTSP status, and
    // only then FFmpeg's bare error.
    if (stop.load()) {
      Fail(probe, kCancelled, "cancelled");
    } else if (interrupt_->timedOut || result == AVERROR(ETIMEDOUT)) {
      Fail(probe, kTimeout, "no RTSP answer in time");
    } else if (probe.rtspStatus != 0) {
      FailWithRtspStatus(probe, probe.rtspStatus, options.login.use, ErrorText(result));
    } else {
      Fail(probe, kNoPicture, "the stream cannot be opened: " + ErrorText(result));
    }
    return false;
  }
  probe.rtspStatus = 200;
  // True only when a login was sent, since the stream opened with it.
  probe.loginAccepted = options.login.use;

  // Codec parameters, size and rate from the first packets. Bounded by the stream's own time: an
  // interrupted read would leave the interleaved connection out of step, so the deadline is only a
  // last resort for a camera that stops sending.
  context_->max_analyze_duration = kAnalyzeSeconds * AV_TIME_BASE;
  // With the defaults, 5 s of silence plus 2 s of analysis: 7 s.
  interrupt_->deadline = Clock::now() + options.read + std::chrono::seconds(kAnalyzeSeconds);
  // Its result is not checked; the stop flag and the video-track search below decide what follows.
  avformat_find_stream_info(context_, nullptr);
  if (stop.load()) {
    Fail(probe, kCancelled, "cancelled");
    return false;
  }
  videoIndex_ = av_find_best_stream(context_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoIndex_ < 0) {
    Fail(probe, kNoPicture, "the stream holds no video");
    return false;
  }
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    // Other tracks, such as audio, are dropped by the demuxer and never reach ReadVideoPacket.
    if (static_cast<int>(i) != videoIndex_) context_->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVStream* stream = context_->streams[videoIndex_];
  probe.codecId = stream->codecpar->codec_id;
  probe.codec = RtspCodecName(probe.codecId);
  probe.width = stream->codecpar->width;
  probe.height = stream->codecpar->height;
  probe.rate = RoundedRate(stream);
  probe.text = RtspStreamText(probe.codecId, probe.width, probe.height, probe.rate);
  // A refused codec still leaves its name, size and text in the probe for the verdict.
  if (!RtspCodecAccepted(probe.codecId)) {
    Fail(probe, kBrokenImage, "the camera sends " + probe.codec + ", not H.264, H.265 or MJPEG");
    return false;
  }
  return true;
}

int RtspInput::ReadVideoPacket(AVPacket* packet) {
  return ReadVideoPacket(packet, Clock::time_point::max());
}

int RtspInput::ReadVideoPacket(AVPacket* packet, Clock::time_point deadline) {
  if (!context_ || videoIndex_ < 0) return AVERROR(EINVAL);
  while (true) {
    // Cleared on each try so TimedOut tells only about the latest read.
    interrupt_->timedOut = false;
    // Each wait gets at most `read` of silence and never runs past the caller's deadline; the
    // limit restarts after every skipped packet.
    interrupt_->deadline = std::min(deadline, Clock::now() + read_);
    const int result = av_read_frame(context_, packet);
    if (result < 0) return result;
    if (packet->stream_index == videoIndex_) return 0;
    // Packets of other tracks are freed and the read goes on.
    av_packet_unref(packet);
  }
}

bool RtspInput::TimedOut() const {
  return interrupt_->timedOut;
}

const AVCodecParameters* RtspInput::video() const {
  return context_ && videoIndex_ >= 0 ? context_->streams[videoIndex_]->codecpar : nullptr;
}

int RtspInput::timeBaseNum() const {
  return context_ && videoIndex_ >= 0 ? context_->streams[videoIndex_]->time_base.num : 1;
}

int RtspInput::timeBaseDen() const {
  // 1/90000 when no track is open.
  return context_ && videoIndex_ >= 0 ? context_->streams[videoIndex_]->time_base.den : 90000;
}

// ---- RtspPictureDecoder ----

struct RtspPictureDecoder::State {
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;     // the picture last decoded
  // Each receive attempt writes here first, so a failed attempt does not touch the picture in
  // `frame`.
  AVFrame* incoming = nullptr;  // receives the next (emptied by every attempt)
  SwsContext* scaler = nullptr;
  bool intraOnly = false;
  bool haveFrame = false;

  ~State() {
    if (scaler) sws_freeContext(scaler);
    if (frame) av_frame_free(&frame);
    if (incoming) av_frame_free(&incoming);
    if (codec) avcodec_free_context(&codec);
  }
};

RtspPictureDecoder::RtspPictureDecoder() : state_(std::make_unique<State>()) {}
RtspPictureDecoder::~RtspPictureDecoder() = default;

bool RtspPictureDecoder::Start(const AVCodecParameters* parameters, std::string& error) {
  InitFfmpeg();
  // A fresh State frees any earlier decoder, scaler and picture, so Start may be called again for
  // a new stream.
  state_ = std::make_unique<State>();
  if (!parameters) {
    error = "no video track";
    return false;
  }
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) {
    error = "no decoder for " + RtspCodecName(parameters->codec_id);
    return false;
  }
  state_->codec = avcodec_alloc_context3(codec);
  state_->frame = av_frame_alloc();
  state_->incoming = av_frame_alloc();
  if (!state_->codec || !state_->frame || !state_->incoming ||
      avcodec_parameters_to_context(state_->codec, parameters) < 0) {
    error = "cannot set up the decoder";
    return false;
  }
  // One thread: a preview picture now and then, and no frames held back for threads.
  state_->codec->thread_count = 1;
  if (const int result = avcodec_open2(state_->codec, codec, nullptr); result < 0) {
    error = "the decoder does not start: " + ErrorText(result);
    return false;
  }
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
  // For an intra-only codec such as MJPEG, every picture counts as a key frame in Decode.
  state_->intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
  return true;
}

int RtspPictureDecoder::Decode(const AVPacket* packet,
                               const std::function<void(int, int, bool)>& onPicture) {
  if (!state_->codec) return AVERROR(EINVAL);
  int result = avcodec_send_packet(state_->codec, packet);
  // EAGAIN means the decoder holds pictures it must give out first; the loop below drains them
  // either way.
  if (result < 0 && result != AVERROR(EAGAIN)) return result;
  while (true) {
    const int received = avcodec_receive_frame(state_->codec, state_->incoming);
    // EAGAIN and EOF end the drain as normal; other errors go back to the caller.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) return received;
    av_frame_unref(state_->frame);
    // Each new picture replaces the last, so `frame` always holds the latest one.
    av_frame_move_ref(state_->frame, state_->incoming);
    state_->haveFrame = true;
    const bool key = state_->intraOnly || state_->frame->key_frame ||
                     state_->frame->pict_type == AV_PICTURE_TYPE_I;
    if (onPicture) onPicture(state_->frame->width, state_->frame->height, key);
  }
  return 0;
}

bool RtspPictureDecoder::Scale(int width, int height, bool bgr, uint8_t* out) {
  const AVFrame* frame = state_->frame;
  if (!state_->haveFrame || frame->width <= 0 || frame->height <= 0) return false;
  // The cached context is reused while the sizes and formats stay the same, and rebuilt otherwise.
  state_->scaler = sws_getCachedContext(
      state_->scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
      height, bgr ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!state_->scaler) return false;
  uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
  // Packed rows of three bytes per pixel: at 320 x 240, `out` must hold 230 400 bytes.
  int strides[4] = {width * 3, 0, 0, 0};
  // Success only when all `height` output rows were written.
  return sws_scale(state_->scaler, frame->data, frame->linesize, 0, frame->height, planes,
                   strides) == height;
}

bool RtspPictureDecoder::ShareLast(AVFrame* target) const {
  // Adds a reference to the last picture; the decoder keeps its own.
  return state_->haveFrame && av_frame_ref(target, state_->frame) == 0;
}

void RtspPictureDecoder::Reset() {
  // Flushing drops pictures held inside the decoder; with haveFrame false, Scale and ShareLast
  // fail until the next picture decodes.
  if (state_->codec) avcodec_flush_buffers(state_->codec);
  state_->haveFrame = false;
}

// ---- the camera test ----

RtspProbe ProbeRtspCamera(const std::string& url, const RtspOptions& options,
                          const std::atomic<bool>& cancel) {
  using namespace camera_test;
  RtspProbe probe;
  const auto started = Clock::now();
  RtspInput input;
  if (!input.Open(url, options, cancel, probe)) return probe;
  RtspPictureDecoder decoder;
  std::string error;
  if (!decoder.Start(input.video(), error)) {
    Fail(probe, kBrokenImage, "the stream does not decode: " + error);
    return probe;
  }
  // Counted from the start of the probe, so `firstPicture` (8 s by default) covers opening the
  // stream as well.
  const auto deadline = started + options.firstPicture;
  AVPacket* packet = av_packet_alloc();
  bool keySeen = false;
  int keyFailures = 0;
  while (!probe.keyFrameDecoded) {
    const int result = input.ReadVideoPacket(packet, deadline);
    if (result < 0) {
      if (cancel.load()) {
        Fail(probe, kCancelled, "cancelled");
      } else if (keySeen) {
        Fail(probe, kBrokenImage, "no key frame of the stream decodes");
      } else if (Clock::now() >= deadline) {
        Fail(probe, kTimeout,
             "no key frame within " + std::to_string(options.firstPicture.count() / 1000) + " s");
      } else {
        // A read that timed out means the camera went silent; any other error means the stream
        // ended.
        Fail(probe, input.TimedOut() ? kTimeout : kNoPicture,
             input.TimedOut() ? "the stream stopped" : "the stream ended: " + ErrorText(result));
      }
      break;
    }
    // Pictures before the first key frame cannot be decoded whole.
    const bool keyPacket = (packet->flags & AV_PKT_FLAG_KEY) || probe.codecId == AV_CODEC_ID_MJPEG;
    if (keyPacket) keySeen = true;
    if (keySeen) {
      const int decoded = decoder.Decode(packet, [&](int width, int height, bool key) {
        // Only the first key picture counts; its decoded size replaces the one from the codec
        // parameters.
        if (!key || probe.keyFrameDecoded) return;
        probe.keyFrameDecoded = true;
        probe.width = width;
        probe.height = height;
      });
      // Only failing key packets count: the third, with kKeyFramesThatMayFail at 3, ends the test.
      if (decoded < 0 && keyPacket && ++keyFailures >= kKeyFramesThatMayFail) {
        Fail(probe, kBrokenImage, "the stream does not decode: " + ErrorText(decoded));
        break;
      }
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  if (!probe.keyFrameDecoded) return probe;
  // Sized for Scale, which writes blue-green-red rows since `bgr` is true.
  probe.bgr.resize(kPictureBytes);
  if (!decoder.Scale(kPictureWidth, kPictureHeight, true,
                     reinterpret_cast<uint8_t*>(probe.bgr.data()))) {
    probe.bgr.clear();
    Fail(probe, kBrokenImage, "the picture cannot be scaled");
    return probe;
  }
  // Rebuilt so the text shows the size of the picture that decoded.
  probe.text = RtspStreamText(probe.codecId, probe.width, probe.height, probe.rate);
  probe.code = kOk;
  return probe;
}

RtspTestOutcome RunRtspCameraTest(std::string_view base, const std::vector<std::string>& paths,
                                  const RtspOptions& options, const std::atomic<bool>& cancel,
                                  const std::function<void(int permille)>& progress) {
  using namespace camera_test;
  RtspTestOutcome outcome;
  // The loop reads urls[0] as the base address and urls[i] as paths[i - 1].
  const std::vector<std::string> urls = CameraTestUrls(base, paths);
  // Among answers from the camera, the one that says most about what to change; a camera that
  // cannot be reached, or does not answer, ends the test at once.
  auto rank = [](const RtspProbe& probe) {
    switch (probe.code) {
      case kBrokenImage:
        return 5;
      case kAuthNeeded:
        return 4;
      case kTimeout:
        // A stream that opened (200) but gave no key frame in time, unlike a camera that never
        // answered.
        return probe.rtspStatus == 200 ? 3 : 0;  // a stream without a key frame
      case kNoPicture:
        // A stream without video says more than no stream at all at that path.
        return probe.rtspStatus == 200 ? 2 : probe.connected ? 1 : 0;
      default:
        return 0;
    }
  };
  int bestRank = -1;
  for (size_t i = 0; i < urls.size(); ++i) {
    // Reported before each probe: with 3 addresses, 0, 333 and 666 per mille.
    if (progress) progress(static_cast<int>(i * 1000 / urls.size()));
    RtspProbe probe = ProbeRtspCamera(urls[i], options, cancel);
    if (probe.code == kOk) {
      outcome.code = i == 0 ? kOk : kOkWithPath;
      if (i > 0) outcome.path = paths[i - 1];
      outcome.text = probe.text;
      outcome.bgr = probe.bgr;
      outcome.probes.push_back(std::move(probe));
      return outcome;
    }
    const int r = rank(probe);
    // The failure, with the stream when it was found ("H.264 320x240 15/s: no key frame ...").
    const std::string text = probe.text.empty() ? probe.error : probe.text + ": " + probe.error;
    // A higher rank replaces the kept failure and an equal one keeps the earlier: an auth failure
    // (4) then a broken picture (5) reports the broken picture. Rank 0 always replaces, then ends
    // the test below.
    if (r > bestRank || r == 0) {
      bestRank = r;
      outcome.code = probe.code;
      outcome.text = text;
    }
    outcome.probes.push_back(std::move(probe));
    if (r == 0) return outcome;
  }
  return outcome;
}

}  // namespace orvane
