/*
 * Reads H.264 or H.265 video from an RTSP camera over one TCP connection, with RTP carried as
 * interleaved frames on the control channel. Open runs OPTIONS, DESCRIBE, SETUP and PLAY through
 * Request, which writes with Send and reads answers with NextMessage. NextMessage pulls bytes into
 * the shared buffer_ via Fill and hands the video channel's frames to an RtpDepacketizer, which
 * rebuilds access units in start-code form. Parameter sets from the description, or else from the
 * stream's first units, fill the codec parameters through TakeParameterSets and the SPS and VPS
 * parsers. ReadVideoPacket then turns units into FFmpeg packets, the units kept while opening
 * first, and sends a keep-alive each half session timeout; Open must succeed before it is called.
 */
#include "servicelink/rtsp_reader.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/base64.h>
#include <libavutil/error.h>
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

#include "servicelink/camera_test_reply.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait for data looks at the stop flag: seldom enough that a stream's pictures, not
// the look, end most waits.
constexpr milliseconds kStopCheck{100};
// A camera sends the packets of a picture within a few milliseconds, but each reaches the socket
// on its own. Once the first bytes of a picture are there, this pause lets one read take the rest
// of it, instead of a wake-up for each packet.
constexpr milliseconds kGather{5};
// Room for the socket's data: headers and SDP up to kMaxMessage, and many RTP packets.
constexpr size_t kBufferBytes = 256u << 10;
// Cap on a message's header part while its end is not yet found, and on its Content-Length;
// NextMessage takes either beyond this as invalid data.
constexpr size_t kMaxMessage = 64u << 10;
// Fixed RTP header size: packets shorter than this are dropped, and frames on the video channel
// shorter than this are refused.
constexpr size_t kRtpHeader = 12;
// Parameter sets and pictures read while opening, for a camera whose description lacks them.
constexpr size_t kMaxEarlyUnits = 64;
// Used when SETUP's Session header gives no timeout, or one of 1 second or less; keep-alives go at
// half of it.
constexpr std::chrono::seconds kDefaultSessionTimeout{60};
// The four-byte start code 00 00 00 01 put before each NAL unit; copies take all four bytes,
// including the embedded zeros.
constexpr const char* kStartCode = "\0\0\0\1";

// The low five bits of the first header byte; e.g. 0x65 gives 5, 0x67 gives 7.
int H264Type(uint8_t header) {
  return header & 0x1f;
}
// Six bits after the forbidden bit; e.g. 0x40 gives 32 and 0x42 gives 33.
int H265Type(uint8_t header) {
  return (header >> 1) & 0x3f;
}

// ASCII case-insensitive match with equal sizes, so "digest" equals "Digest" but "auth " does not
// equal "auth".
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Spaces and tabs go at both ends, and a carriage return at the end too, so a CRLF line split at
// its newline loses the \r.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// ---- parameter sets ----

// Reads the bits of a NAL unit's payload, skipping its emulation prevention bytes.
class BitReader {
 public:
  // Drops each 03 byte that follows two or more zeros and starts the zero count afresh, so 00 00
  // 03 01 reads as 00 00 01.
  BitReader(const uint8_t* data, size_t size) {
    bytes_.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
      if (zeros >= 2 && data[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = data[i] == 0 ? zeros + 1 : 0;
      bytes_.push_back(data[i]);
    }
  }
  // Reads most significant bit first. Past the end it yields zeros and sets overrun_, so parsers
  // read on and check ok() once at the end.
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      const size_t byte = position_ / 8;
      const int bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - position_ % 8)) & 1 : 0;
      if (byte >= bytes_.size()) overrun_ = true;
      value = (value << 1) | static_cast<uint32_t>(bit);
      ++position_;
    }
    return value;
  }
  // Moves without a check; ok() reports a position past the data afterwards.
  void Skip(size_t count) { position_ += count; }
  // Exp-Golomb: counts n leading zeros, the 1 ends the count, then value = 2^n - 1 plus the next n
  // bits. E.g. 00111: n = 2, 3 + 3 = 6. Thirty-two zeros mark an overrun and give 0.
  uint32_t Ue() {
    int zeros = 0;
    while (Bits(1) == 0 && !overrun_ && zeros < 32) ++zeros;
    if (zeros >= 32) {
      overrun_ = true;
      return 0;
    }
    return ((1u << zeros) - 1) + Bits(zeros);
  }
  // Maps the unsigned code to alternating signs: 1 to 1, 2 to -1, 3 to 2, 4 to -2.
  int32_t Se() {
    const uint32_t value = Ue();
    return value & 1 ? static_cast<int32_t>((value + 1) / 2) : -static_cast<int32_t>(value / 2);
  }
  // False once any read or skip went beyond the unescaped bytes.
  bool ok() const { return !overrun_ && position_ <= bytes_.size() * 8; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  bool overrun_ = false;
};

// Pixels and pictures per second; 0 means not found.
struct PictureSize {
  int width = 0, height = 0, rate = 0;
};

// timeScale / (unitsInTick * ticksPerPicture), rounded; e.g. 50000 / (1000 * 2) = 25. H.264 timing
// counts fields, so its caller passes 2; the H.265 VPS passes 1. A zero input gives 0.
int Rate(uint32_t unitsInTick, uint32_t timeScale, int ticksPerPicture) {
  if (unitsInTick == 0 || timeScale == 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(timeScale) /
                                      (static_cast<double>(unitsInTick) * ticksPerPicture)));
}

// Walks an H.264 SPS after its one-byte header to the cropped picture size and, when VUI timing is
// present, the rate. Returns false, leaving `out` untouched, when bits ran out or a side falls
// outside 1..16384.
bool ParseH264Sps(const uint8_t* nal, size_t size, PictureSize& out) {
  if (size < 4) return false;
  BitReader bits(nal + 1, size - 1);
  const uint32_t profile = bits.Bits(8);
  bits.Skip(16);  // constraint flags, level
  bits.Ue();      // sps id
  uint32_t chroma = 1;
  bool separatePlanes = false;
  // Profiles whose SPS carries chroma format, bit depths and scaling lists; others keep chroma
  // format 1 (4:2:0).
  static constexpr uint32_t kHighProfiles[] = {100, 110, 122, 244, 44,  83, 86,
                                               118, 128, 138, 139, 134, 135};
  if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), profile) !=
      std::end(kHighProfiles)) {
    chroma = bits.Ue();
    if (chroma == 3) separatePlanes = bits.Bits(1) != 0;
    bits.Ue();           // luma bit depth
    bits.Ue();           // chroma bit depth
    bits.Bits(1);        // lossless bypass
    if (bits.Bits(1)) {  // scaling matrices
      // Twelve lists with 4:4:4, else eight; the first six are 4x4 (16 values), the rest 8x8 (64).
      // They are only read to get past their delta-coded values.
      for (int i = 0; i < (chroma == 3 ? 12 : 8) && bits.ok(); ++i) {
        if (!bits.Bits(1)) continue;
        int last = 8, next = 8;
        for (int j = 0; j < (i < 6 ? 16 : 64); ++j) {
          if (next != 0) next = (last + bits.Se() + 256) % 256;
          last = next == 0 ? last : next;
        }
      }
    }
  }
  bits.Ue();  // frame number bits
  // The picture order count type decides what follows: type 0 one value, type 1 a flag, two
  // offsets and a cycle of offsets (read up to 256), type 2 nothing.
  const uint32_t orderType = bits.Ue();
  if (orderType == 0) {
    bits.Ue();
  } else if (orderType == 1) {
    bits.Bits(1);
    bits.Se();
    bits.Se();
    const uint32_t cycle = bits.Ue();
    for (uint32_t i = 0; i < cycle && i < 256 && bits.ok(); ++i) bits.Se();
  }
  bits.Ue();     // reference frames
  bits.Bits(1);  // gaps allowed
  // Width in 16-pixel macroblocks; height in map units, which cover two macroblock rows when the
  // stream is not frames only.
  const uint32_t widthInBlocks = bits.Ue() + 1;
  const uint32_t heightInUnits = bits.Ue() + 1;
  const uint32_t framesOnly = bits.Bits(1);
  // With field coding allowed, the adaptive frame/field flag follows.
  if (!framesOnly) bits.Bits(1);
  bits.Bits(1);  // direct 8x8 inference
  uint32_t crop[4] = {0, 0, 0, 0};
  if (bits.Bits(1)) {
    for (uint32_t& c : crop) c = bits.Ue();
  }
  const bool noChroma = chroma == 0 || separatePlanes;
  // Cropping counts chroma units. With 4:2:0 and frames only, cropX = 2 and cropY = 2: 120 x 68
  // blocks (1920 x 1088) with bottom crop 4 gives 1088 - 2 * 4 = 1080.
  const uint32_t cropX = noChroma ? 1 : (chroma == 3 ? 1 : 2);
  const uint32_t cropY = (noChroma ? 1 : (chroma == 1 ? 2 : 1)) * (2 - framesOnly);
  const int64_t width = int64_t{widthInBlocks} * 16 - int64_t{cropX} * (crop[0] + crop[1]);
  const int64_t height =
      int64_t{heightInUnits} * 16 * (2 - framesOnly) - int64_t{cropY} * (crop[2] + crop[3]);
  // Size is checked and stored before the VUI, so a stream without timing still gives its size.
  if (!bits.ok() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  if (bits.Bits(1)) {                                        // video usability information
    // Aspect ratio index 255 is followed by 16-bit width and height, 32 bits skipped.
    if (bits.Bits(1) && bits.Bits(8) == 255) bits.Skip(32);  // aspect ratio
    if (bits.Bits(1)) bits.Bits(1);                          // overscan
    if (bits.Bits(1)) {                                      // signal type
      // Video format and full-range flag, then the colour description's three bytes when flagged.
      bits.Skip(4);
      if (bits.Bits(1)) bits.Skip(24);
    }
    if (bits.Bits(1)) {  // chroma location
      bits.Ue();
      bits.Ue();
    }
    if (bits.Bits(1)) {  // timing
      const uint32_t unitsInTick = bits.Bits(32);
      const uint32_t timeScale = bits.Bits(32);
      if (bits.ok()) out.rate = Rate(unitsInTick, timeScale, 2);
    }
  }
  return true;
}

// The profile, tier and level of an H.265 parameter set.
void SkipH265ProfileTierLevel(BitReader& bits, uint32_t subLayers) {
  // Skips the general profile (88 bits) and level (8 bits), then each sub-layer's two present
  // flags, padding up to eight pairs, and the present sub-layer profiles and levels. subLayers
  // comes from three bits, so it is at most 7 and the flag arrays of eight hold it.
  bits.Skip(88 + 8);
  bool profile[8] = {}, level[8] = {};
  for (uint32_t i = 0; i < subLayers; ++i) {
    profile[i] = bits.Bits(1) != 0;
    level[i] = bits.Bits(1) != 0;
  }
  // Two reserved bits for each of the 8 - subLayers unused slots.
  if (subLayers > 0) bits.Skip(2 * (8 - subLayers));
  for (uint32_t i = 0; i < subLayers; ++i) {
    if (profile[i]) bits.Skip(88);
    if (level[i]) bits.Skip(8);
  }
}

// Walks an H.265 SPS after its two-byte header: VPS id, sub-layer count, nesting flag, profile,
// then the size given straight in luma samples and a conformance window in chroma units. E.g. 1920
// x 1088 with bottom offset 4 in 4:2:0 gives 1080.
bool ParseH265Sps(const uint8_t* nal, size_t size, PictureSize& out) {
  if (size < 4) return false;
  BitReader bits(nal + 2, size - 2);
  bits.Skip(4);
  const uint32_t subLayers = bits.Bits(3);
  bits.Skip(1);
  SkipH265ProfileTierLevel(bits, subLayers);
  bits.Ue();  // sps id
  const uint32_t chroma = bits.Ue();
  // The separate colour plane flag is read and dropped, so 4:4:4 crops in single samples.
  if (chroma == 3) bits.Bits(1);
  int64_t width = bits.Ue();
  int64_t height = bits.Ue();
  if (bits.Bits(1)) {  // conformance window
    const int64_t unitX = chroma == 1 || chroma == 2 ? 2 : 1;
    const int64_t unitY = chroma == 1 ? 2 : 1;
    const int64_t left = bits.Ue(), right = bits.Ue(), top = bits.Ue(), bottom = bits.Ue();
    width -= unitX * (left + right);
    height -= unitY * (top + bottom);
  }
  if (!bits.ok() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return true;
}

// The picture rate of an H.265 video parameter set's timing, 0 when it has none.
int H265VpsRate(const uint8_t* nal, size_t size) {
  // Too short for a header and any fields: no rate.
  if (size < 4) return 0;
  BitReader bits(nal + 2, size - 2);
  // VPS id, two base-layer flags and the layer count field, twelve bits in all.
  bits.Skip(4 + 2 + 6);
  const uint32_t subLayers = bits.Bits(3);
  // Temporal nesting flag and sixteen reserved bits.
  bits.Skip(1 + 16);
  SkipH265ProfileTierLevel(bits, subLayers);
  const bool allLayers = bits.Bits(1) != 0;
  // Three ordering values for each sub-layer, or only for the last when they are not given per
  // layer.
  for (uint32_t i = allLayers ? 0 : subLayers; i <= subLayers; ++i) {
    bits.Ue();
    bits.Ue();
    bits.Ue();
  }
  const uint32_t maxLayerId = bits.Bits(6);
  const uint32_t layerSets = bits.Ue();
  // More than 1024 layer sets is taken as no rate, which also keeps the skip small.
  if (!bits.ok() || layerSets > 1024) return 0;
  // One layer id flag for each id up to maxLayerId in every set.
  bits.Skip(size_t{layerSets} * (maxLayerId + 1));
  // Timing info flag; without it the VPS has no rate.
  if (!bits.Bits(1)) return 0;
  const uint32_t unitsInTick = bits.Bits(32);
  const uint32_t timeScale = bits.Bits(32);
  return bits.ok() ? Rate(unitsInTick, timeScale, 1) : 0;
}

// Calls `each` with every NAL unit of an access unit in start-code form.
template <typename Each>
void ForEachNal(const std::vector<uint8_t>& bytes, Each each) {
  // Each unit begins with a four-byte start code, as Append writes them; the search runs to the
  // next 00 00 00 01. E.g. 00 00 00 01 67 .. 00 00 00 01 68 .. calls `each` with the 0x67 unit,
  // then the 0x68 one. Empty units are not passed on.
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const size_t begin = at + 4;
    size_t end = begin;
    while (end + 4 <= bytes.size() &&
           !(bytes[end] == 0 && bytes[end + 1] == 0 && bytes[end + 2] == 0 && bytes[end + 3] == 1))
      ++end;
    // With no further start code the unit runs to the end, including the last bytes the four-byte
    // test could not reach.
    if (end + 4 > bytes.size()) end = bytes.size();
    if (end > begin) each(bytes.data() + begin, end - begin);
    at = end;
  }
}

// ---- login ----

std::string Md5Hex(std::string_view text) {
  // Lowercase hex of the 16-byte digest, 32 characters, the form Digest logins hash and send.
  uint8_t digest[16];
  av_md5_sum(digest, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// A parameter of a challenge (realm="x", qop="auth,auth-int", algorithm=MD5), empty when absent.
std::string ChallengeParameter(std::string_view challenge, std::string_view name) {
  // Parameters begin after the scheme's first space; separators are commas and spaces. A quoted
  // value runs to the next quote (or to the end when unclosed), an unquoted one to the next comma,
  // trimmed. E.g. `Digest realm="cam", nonce="ab"` with name nonce gives ab; the first
  // case-insensitive key match wins.
  size_t at = challenge.find(' ');
  while (at != std::string_view::npos && at < challenge.size()) {
    while (at < challenge.size() && (challenge[at] == ' ' || challenge[at] == ',')) ++at;
    const size_t equals = challenge.find('=', at);
    if (equals == std::string_view::npos) break;
    const std::string_view key = Trim(challenge.substr(at, equals - at));
    std::string value;
    size_t next = equals + 1;
    if (next < challenge.size() && challenge[next] == '"') {
      const size_t close = challenge.find('"', next + 1);
      value = std::string(challenge.substr(next + 1, close - next - 1));
      next = close == std::string_view::npos ? challenge.size() : close + 1;
    } else {
      const size_t comma = std::min(challenge.find(',', next), challenge.size());
      value = std::string(Trim(challenge.substr(next, comma - next)));
      next = comma;
    }
    if (EqualsNoCase(key, name)) return value;
    at = next;
  }
  return {};
}

// ---- RTSP messages ----

std::string Header(const std::vector<std::pair<std::string, std::string>>& headers,
                   std::string_view name) {
  // The first case-insensitive match; an empty value reads the same as an absent header.
  for (const auto& [key, value] : headers) {
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

// The control address of a track or session against the base address.
std::string ControlUrl(const std::string& base, std::string_view control) {
  if (control.empty() || control == "*") return base;
  if (StartsWithNoCase(control, "rtsp://")) return std::string(control);
  return base + (base.ends_with('/') ? "" : "/") + std::string(control);
}

}  // namespace

// ---- RtpDepacketizer ----

void RtpDepacketizer::Push(const uint8_t* data, size_t size) {
  // Only RTP version 2 packets with a full header are taken; others are dropped without marking
  // the unit broken.
  if (size < kRtpHeader || (data[0] >> 6) != 2) return;
  const bool padding = data[0] & 0x20;
  const bool extension = data[0] & 0x10;
  const size_t csrcs = data[0] & 0x0f;
  const bool marker = data[1] & 0x80;
  const uint16_t sequence = static_cast<uint16_t>((data[2] << 8) | data[3]);
  const uint32_t timestamp = (uint32_t{data[4]} << 24) | (uint32_t{data[5]} << 16) |
                             (uint32_t{data[6]} << 8) | uint32_t{data[7]};
  // The payload starts after the CSRC list and any extension, whose length in 32-bit words sits in
  // its bytes 2 and 3; padding, counted by the last byte, is cut at most down to the payload's
  // start.
  size_t at = kRtpHeader + 4 * csrcs;
  if (extension) {
    if (at + 4 > size) return;
    at += 4 + 4 * ((size_t{data[at + 2]} << 8) | data[at + 3]);
  }
  size_t end = size;
  if (padding && end > at) end -= std::min<size_t>(data[size - 1], end - at);
  if (at >= end) return;
  const uint8_t* payload = data + at;
  const size_t length = end - at;

  if (started_ && sequence != nextSequence_) {
    // Lost packets: the unit being assembled (or the one they began) and what depends on it
    // cannot be decoded.
    if (open_) broken_ = true;
    waitKey_ = true;
    inFragment_ = false;
  }
  // Adds the signed 32-bit step to a 64-bit time, so timestamps keep rising across the 2^32 wrap:
  // from 0xFFFFFF00 to 0x00000100 is +512. The first packet's time is 0.
  const int64_t unwrapped =
      started_ ? timestamp_ + static_cast<int32_t>(timestamp - lastTimestamp_) : 0;
  // A new timestamp closes the open unit even when its marker packet was lost.
  if (open_ && unwrapped != timestamp_) Finish();
  started_ = true;
  nextSequence_ = static_cast<uint16_t>(sequence + 1);
  lastTimestamp_ = timestamp;
  timestamp_ = unwrapped;
  if (!open_) {
    open_ = true;
    unit_.bytes.clear();
    // Reserves the last unit's size plus a quarter, so most pictures fill without reallocating.
    unit_.bytes.reserve(lastBytes_ + lastBytes_ / 4);
    unit_.timestamp = unwrapped;
    unit_.key = false;
    unit_.parameterSets = false;
  }

  // The payload holds at least one byte here, since packets with no payload returned above.
  const int type = h265_ ? H265Type(payload[0]) : H264Type(payload[0]);
  const size_t headerSize = h265_ ? 2 : 1;
  if (length < headerSize) {
    broken_ = true;
  } else if ((!h265_ && type == 24) || (h265_ && type == 48)) {
    // Aggregation: 16-bit sizes, each followed by a NAL unit.
    for (size_t i = headerSize; i < length;) {
      if (i + 2 > length) {
        broken_ = true;
        break;
      }
      // Each aggregated unit: a 16-bit big-endian size, e.g. 00 05 and then five bytes; a zero or
      // overrunning size breaks the unit.
      const size_t nalSize = (size_t{payload[i]} << 8) | payload[i + 1];
      i += 2;
      if (nalSize == 0 || i + nalSize > length) {
        broken_ = true;
        break;
      }
      Append(payload + i, nalSize);
      i += nalSize;
    }
  } else if ((!h265_ && type == 28) || (h265_ && type == 49)) {
    // Fragment: the NAL unit's header is rebuilt from the indicator and the fragment header.
    if (length < headerSize + 2) {
      broken_ = true;
    } else {
      const uint8_t fu = payload[headerSize];
      uint8_t header[2];
      if (h265_) {
        // H.265 keeps the forbidden bit and the layer id's high bit (0x81) and takes the type from
        // the fragment header's low six bits; H.264 keeps the forbidden and NRI bits (0xe0) with
        // the fragment's five-bit type.
        header[0] = static_cast<uint8_t>((payload[0] & 0x81) | ((fu & 0x3f) << 1));
        header[1] = payload[1];
      } else {
        header[0] = static_cast<uint8_t>((payload[0] & 0xe0) | (fu & 0x1f));
      }
      // Start and end bits of the fragment header.
      const bool start = fu & 0x80;
      const bool last = fu & 0x40;
      AppendFragment(header, headerSize, payload + headerSize + 1, length - headerSize - 1, start);
      if (last) inFragment_ = false;
    }
  } else if ((!h265_ && type >= 1 && type <= 23) || (h265_ && type < 48)) {
    // Single NAL unit packets: H.264 types 1 to 23, H.265 types below 48.
    Append(payload, length);
  } else {
    broken_ = true;  // a packetization this reader does not take apart
  }
  // The marker ends the access unit.
  if (marker) Finish();
}

// Writes a start code and the NAL unit. Growth past kMaxUnitBytes breaks the unit and waits for a
// key frame. Key: H.264 type 5, H.265 types 16 to 23; parameter sets: the SPS, type 7 or 33.
void RtpDepacketizer::Append(const uint8_t* nal, size_t size) {
  if (unit_.bytes.size() + 4 + size > kMaxUnitBytes) {
    broken_ = true;
    waitKey_ = true;
    return;
  }
  unit_.bytes.insert(unit_.bytes.end(), kStartCode, kStartCode + 4);
  unit_.bytes.insert(unit_.bytes.end(), nal, nal + size);
  const int type = h265_ ? H265Type(nal[0]) : H264Type(nal[0]);
  if (h265_ ? (type >= 16 && type <= 23) : type == 5) unit_.key = true;
  if (h265_ ? type == 33 : type == 7) unit_.parameterSets = true;
}

// A start fragment writes the rebuilt header through Append, with its start code; later fragments
// add raw bytes to that same unit.
void RtpDepacketizer::AppendFragment(const uint8_t* header, size_t headerSize, const uint8_t* data,
                                     size_t size, bool start) {
  if (start) {
    inFragment_ = true;
    Append(header, headerSize);
  } else if (!inFragment_) {
    broken_ = true;  // its start was lost
    return;
  }
  if (unit_.bytes.size() + size > kMaxUnitBytes) {
    broken_ = true;
    waitKey_ = true;
    return;
  }
  unit_.bytes.insert(unit_.bytes.end(), data, data + size);
}

// Broken or empty units are dropped. After a loss, units without a key picture are dropped until
// one has it; lastBytes_ sizes the next reservation.
void RtpDepacketizer::Finish() {
  if (!open_) return;
  open_ = false;
  inFragment_ = false;
  if (broken_ || unit_.bytes.empty()) {
    broken_ = false;
    return;
  }
  if (waitKey_ && !unit_.key) return;
  waitKey_ = false;
  lastBytes_ = unit_.bytes.size();
  ready_.push_back(std::move(unit_));
  unit_ = Unit();
}

// Hands out units in arrival order; false when none is ready.
bool RtpDepacketizer::Pop(Unit& unit) {
  if (ready_.empty()) return false;
  unit = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

// ---- interleaved frames and login ----

InterleavedFrame ReadInterleavedFrame(std::string_view buffer, int rtpChannel) {
  // An interleaved frame is '$', a channel byte and a 16-bit big-endian size, then that many
  // bytes. E.g. 24 00 05 DC is channel 0, size 1500, complete once 1504 bytes are buffered.
  InterleavedFrame frame;
  if (buffer.empty()) return frame;
  // A first byte other than '$' is refused.
  if (buffer[0] != '$') {
    frame.status = InterleavedFrame::kRefused;
    return frame;
  }
  if (buffer.size() < 4) return frame;
  frame.channel = static_cast<uint8_t>(buffer[1]);
  frame.size = (size_t{static_cast<uint8_t>(buffer[2])} << 8) | static_cast<uint8_t>(buffer[3]);
  // On the video channel a frame too short for an RTP header, or whose first byte shows no version
  // 2, is refused, which finds a stream out of step early.
  if (frame.channel == rtpChannel) {
    const bool rtp = buffer.size() < 5 || (static_cast<uint8_t>(buffer[4]) >> 6) == 2;
    if (frame.size < kRtpHeader || !rtp) {
      frame.status = InterleavedFrame::kRefused;
      return frame;
    }
  }
  frame.status =
      buffer.size() >= 4 + frame.size ? InterleavedFrame::kComplete : InterleavedFrame::kIncomplete;
  return frame;
}

// Basic sends base64 of user:password. Digest is answered only for MD5 or no algorithm, and only
// when any qop list holds auth. HA1 = MD5(user:realm:password), HA2 = MD5(method:uri); with qop
// the response is MD5(HA1:nonce:nc:cnonce:auth:HA2), else MD5(HA1:nonce:HA2). Empty means the
// challenge cannot be answered.
std::string RtspAuthorization(std::string_view challenge, const CameraLogin& login,
                              std::string_view method, std::string_view uri, unsigned count,
                              std::string_view clientNonce) {
  challenge = Trim(challenge);
  if (StartsWithNoCase(challenge, "Basic")) {
    const std::string plain = login.user + ":" + login.password;
    std::string encoded(AV_BASE64_SIZE(plain.size()), '\0');
    av_base64_encode(encoded.data(), static_cast<int>(encoded.size()),
                     reinterpret_cast<const uint8_t*>(plain.data()),
                     static_cast<int>(plain.size()));
    // Cuts the string at its terminating zero, dropping the unused room the size macro left.
    encoded.resize(std::strlen(encoded.c_str()));
    return "Basic " + encoded;
  }
  if (!StartsWithNoCase(challenge, "Digest")) return {};
  const std::string algorithm = ChallengeParameter(challenge, "algorithm");
  if (!algorithm.empty() && !EqualsNoCase(algorithm, "MD5")) return {};
  const std::string realm = ChallengeParameter(challenge, "realm");
  const std::string nonce = ChallengeParameter(challenge, "nonce");
  const std::string opaque = ChallengeParameter(challenge, "opaque");
  const std::string qops = ChallengeParameter(challenge, "qop");
  bool auth = false;
  // Splits qop at commas; `<=` lets an empty list test one empty item. E.g. "auth-int, auth" finds
  // auth in its second item.
  for (size_t at = 0; at <= qops.size();) {
    const size_t comma = std::min(qops.find(',', at), qops.size());
    if (EqualsNoCase(Trim(std::string_view(qops).substr(at, comma - at)), "auth")) auth = true;
    at = comma + 1;
  }
  if (!qops.empty() && !auth) return {};
  const std::string known = Md5Hex(login.user + ":" + realm + ":" + login.password);
  const std::string asked = Md5Hex(std::string(method) + ":" + std::string(uri));
  char nc[9];
  // Eight hex digits: count 1 gives 00000001.
  std::snprintf(nc, sizeof nc, "%08x", count);
  const std::string response = auth ? Md5Hex(known + ":" + nonce + ":" + nc + ":" +
                                             std::string(clientNonce) + ":auth:" + asked)
                                    : Md5Hex(known + ":" + nonce + ":" + asked);
  std::string value = "Digest username=\"" + login.user + "\", realm=\"" + realm + "\", nonce=\"" +
                      nonce + "\", uri=\"" + std::string(uri) + "\", response=\"" + response + "\"";
  if (!algorithm.empty()) value += ", algorithm=" + algorithm;
  if (!opaque.empty()) value += ", opaque=\"" + opaque + "\"";
  if (auth)
    value += ", qop=auth, nc=" + std::string(nc) + ", cnonce=\"" + std::string(clientNonce) + "\"";
  return value;
}

// ---- RtspReader ----

struct RtspReader::Message {
  int status = 0;  // of a response; 0 for a request from the camera
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The buffer's size is fixed; Fill only moves data within it.
RtspReader::RtspReader() : buffer_(kBufferBytes) {}

// Close sends TEARDOWN while the session still exists, then the codec parameters go.
RtspReader::~RtspReader() {
  Close();
  avcodec_parameters_free(&video_);
}

bool RtspReader::Takes(std::string_view url, const RtspOptions& options) {
  return !options.udp && StartsWithNoCase(url, "rtsp://");
}

void RtspReader::Close() {
  if (fd_ < 0) return;
  // A word to the camera that the session is over; nothing waits for its answer.
  if (!session_.empty()) Send("TEARDOWN", playUrl_, "");
  close(fd_);
  fd_ = -1;
}

// Makes room first: an empty buffer restarts at 0, and with less than a quarter free at its end
// the unread bytes move to the front. A full buffer gives invalid data. Returns 0 once bytes
// arrived, AVERROR_EOF on a closed connection, or an error.
int RtspReader::Fill(Clock::time_point deadline) {
  if (begin_ == end_) {
    begin_ = end_ = 0;
  } else if (buffer_.size() - end_ < buffer_.size() / 4) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) return AVERROR_INVALIDDATA;
  // One read of what the socket holds (it does not block): 0 when bytes came, an error, or
  // nothing when there were none yet.
  auto take = [this]() -> std::optional<int> {
    const ssize_t got = recv(fd_, buffer_.data() + end_, buffer_.size() - end_, 0);
    if (got > 0) {
      end_ += static_cast<size_t>(got);
      return 0;
    }
    if (got == 0) return AVERROR_EOF;
    if (errno != EAGAIN && errno != EINTR) return AVERROR(errno);
    return std::nullopt;
  };
  while (true) {
    // Stop and deadline are checked each round; timedOut_ lets Open tell a timeout from other
    // exits.
    if (stop_->load()) return AVERROR_EXIT;
    const auto now = Clock::now();
    if (now >= deadline) {
      timedOut_ = true;
      return AVERROR_EXIT;
    }
    if (gather_ && batch_ > milliseconds(0)) {
      // Nobody waits for the pictures: the socket gathers them for a while, to be read at once.
      std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, batch_));
      // Bytes, or an error, end the call; an empty socket goes on to the poll below.
      if (const std::optional<int> result = take()) return *result;
      if (stop_->load() || Clock::now() >= deadline) continue;
    }
    pollfd p{fd_, POLLIN, 0};
    const auto wait = std::min<Clock::duration>(deadline - now, kStopCheck);
    // Waits at most kStopCheck, so a stop is seen within about 100 ms; rounding up keeps a
    // sub-millisecond remainder from a zero-timeout spin.
    const int ready = poll(&p, 1, static_cast<int>(std::chrono::ceil<milliseconds>(wait).count()));
    if (ready < 0 && errno != EINTR) return AVERROR(errno);
    if (ready <= 0) continue;
    // Pauses only when nothing is buffered and no unit is half built, i.e. at the start of a new
    // picture.
    if (gather_ && begin_ == end_ && !depacketizer_->Assembling()) {
      std::this_thread::sleep_for(kGather);
    }
    if (const std::optional<int> result = take()) return *result;
  }
}

// Reads on to the next RTSP message (kMessage) or, with `units`, until an access unit is ready
// (kUnit); interleaved frames go to the depacketizer when they are the video's. Else an error.
int RtspReader::NextMessage(Message& message, bool units, Clock::time_point deadline) {
  // A finished unit is returned before any more bytes are parsed, when units were asked for.
  while (true) {
    if (units && depacketizer_ && depacketizer_->HasUnit()) return kUnit;
    const std::string_view data(buffer_.data() + begin_, end_ - begin_);
    // A frame still short of its bytes falls through to Fill.
    if (!data.empty() && data[0] == '$') {
      const InterleavedFrame frame = ReadInterleavedFrame(data, videoChannel_);
      if (frame.status == InterleavedFrame::kRefused) return AVERROR_INVALIDDATA;
      if (frame.status == InterleavedFrame::kComplete) {
        if (frame.channel == videoChannel_ && depacketizer_) {
          depacketizer_->Push(reinterpret_cast<const uint8_t*>(data.data()) + 4, frame.size);
        }
        // Frames on other channels, such as RTCP, are stepped over.
        begin_ += 4 + frame.size;
        continue;
      }
    } else if (!data.empty()) {
      // A blank line ends the header; bare newlines are accepted too.
      size_t headerEnd = data.find("\r\n\r\n");
      size_t separator = 4;
      if (headerEnd == std::string_view::npos) {
        headerEnd = data.find("\n\n");
        separator = 2;
      }
      if (headerEnd != std::string_view::npos) {
        const std::string_view head = data.substr(0, headerEnd);
        message = Message();
        size_t lineEnd = head.find('\n');
        const std::string_view first = Trim(head.substr(0, lineEnd));
        // A response line like "RTSP/1.0 200 OK": three status digits after the first space, the
        // reason after them. A line with " RTSP/" is a request from the camera and keeps status 0.
        if (first.starts_with("RTSP/")) {
          const size_t space = first.find(' ');
          if (space == std::string_view::npos) return AVERROR_INVALIDDATA;
          message.status = std::atoi(std::string(first.substr(space + 1, 3)).c_str());
          if (message.status < 100) return AVERROR_INVALIDDATA;
          if (first.size() > space + 5) message.reason = std::string(first.substr(space + 5));
        } else if (first.find(" RTSP/") == std::string_view::npos) {
          return AVERROR_INVALIDDATA;
        }
        // Header lines without a colon are skipped.
        while (lineEnd != std::string_view::npos) {
          const size_t start = lineEnd + 1;
          lineEnd = head.find('\n', start);
          const std::string_view line = Trim(head.substr(start, lineEnd - start));
          const size_t colon = line.find(':');
          if (colon == std::string_view::npos) continue;
          message.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                       std::string(Trim(line.substr(colon + 1))));
        }
        // A missing or non-numeric Content-Length counts as 0.
        const size_t length =
            static_cast<size_t>(std::atoll(Header(message.headers, "Content-Length").c_str()));
        if (length > kMaxMessage) return AVERROR_INVALIDDATA;
        const size_t total = headerEnd + separator + length;
        if (data.size() >= total) {
          message.body = std::string(data.substr(headerEnd + separator, length));
          begin_ += total;
          return kMessage;
        }
      } else if (data.size() > kMaxMessage) {
        return AVERROR_INVALIDDATA;
      }
    }
    if (const int result = Fill(deadline); result < 0) return result;
  }
}

// Builds the request with an incremented CSeq, which Request reads back to match the answer. With
// a stored challenge each request carries an Authorization with the next nonce count. False on a
// send error, a stop, or after read_ without progress.
bool RtspReader::Send(const std::string& method, const std::string& uri,
                      const std::string& headers) {
  std::string request = method + " " + uri + " RTSP/1.0\r\nCSeq: " + std::to_string(++sequence_) +
                        "\r\nUser-Agent: Orvane\r\n";
  if (!session_.empty()) request += "Session: " + session_ + "\r\n";
  if (login_.use && !challenge_.empty()) {
    const std::string authorization =
        RtspAuthorization(challenge_, login_, method, uri, ++nonceCount_, clientNonce_);
    if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
  }
  request += headers + "\r\n";
  // Requests are small: the socket's buffer takes them at once, but a full one is waited for.
  size_t sent = 0;
  const auto deadline = Clock::now() + read_;
  while (sent < request.size()) {
    const ssize_t n = send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (stop_->load() || Clock::now() >= deadline) return false;
    // Waits for room in the socket's buffer, at most kStopCheck at a time.
    poll(&p, 1, static_cast<int>(kStopCheck.count()));
  }
  return true;
}

// Sends a request and waits for its answer; a 401 is answered once with the login. 0, or an
// FFmpeg error.
int RtspReader::Request(const std::string& method, const std::string& uri,
                        const std::string& headers, Message& response, Clock::time_point deadline) {
  // At most two rounds: the second only after a 401 that gave a challenge it can answer. Answers
  // with status 0 (camera requests) or another CSeq are skipped. Any status returns 0, so callers
  // check it, including a 401 on the second round.
  for (int attempt = 0;; ++attempt) {
    if (!Send(method, uri, headers)) return stop_->load() ? AVERROR_EXIT : AVERROR(EPIPE);
    const std::string cseq = std::to_string(sequence_);
    do {
      if (const int result = NextMessage(response, false, deadline); result < 0) return result;
    } while (response.status == 0 || Header(response.headers, "CSeq") != cseq);
    if (response.status != 401 || !login_.use || attempt > 0) return 0;
    // The strongest challenge this reader answers: Digest before Basic.
    std::string challenge;
    for (const auto& [key, value] : response.headers) {
      if (!EqualsNoCase(key, "WWW-Authenticate")) continue;
      // A challenge counts only when RtspAuthorization can answer it; the count 1 and "0" nonce
      // here are test values.
      if (RtspAuthorization(value, login_, method, uri, 1, "0").empty()) continue;
      // Digest wins over Basic whatever their order; of several Digest challenges the last is
      // kept.
      if (challenge.empty() || StartsWithNoCase(value, "Digest")) challenge = value;
    }
    if (challenge.empty()) return 0;
    challenge_ = challenge;
    // The nonce count restarts, so the first authorized request sends 00000001.
    nonceCount_ = 0;
  }
}

// Gathers VPS, SPS and PPS (H.265 32 to 34, H.264 7 and 8) in start-code form into the zero-padded
// extradata FFmpeg wants, with the size from the SPS and the rate from SPS timing or, above it,
// the VPS. False when no SPS gave a size, leaving the parameters as they were.
bool RtspReader::TakeParameterSets(const RtpDepacketizer::Unit& unit) {
  const bool h265 = video_->codec_id == AV_CODEC_ID_HEVC;
  std::string sets;
  PictureSize size;
  int vpsRate = 0;
  ForEachNal(unit.bytes, [&](const uint8_t* nal, size_t length) {
    const int type = h265 ? H265Type(nal[0]) : H264Type(nal[0]);
    const bool parameterSet = h265 ? (type >= 32 && type <= 34) : (type == 7 || type == 8);
    if (!parameterSet) return;
    sets.append(kStartCode, 4).append(reinterpret_cast<const char*>(nal), length);
    if (h265 && type == 33) ParseH265Sps(nal, length, size);
    if (h265 && type == 32) vpsRate = H265VpsRate(nal, length);
    if (!h265 && type == 7) ParseH264Sps(nal, length, size);
  });
  if (size.width <= 0) return false;
  av_freep(&video_->extradata);
  video_->extradata_size = 0;
  video_->extradata = static_cast<uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!video_->extradata) return false;
  std::memcpy(video_->extradata, sets.data(), sets.size());
  video_->extradata_size = static_cast<int>(sets.size());
  video_->width = size.width;
  video_->height = size.height;
  // The rate changes only when found; a VPS rate overrides the SPS one.
  if (size.rate > 0) rate_ = size.rate;
  if (vpsRate > 0) rate_ = vpsRate;
  return true;
}

// Resets all session state first, so a reader can be opened again, and makes a 16-hex-digit client
// nonce.
bool RtspReader::Open(const std::string& url, const RtspOptions& options,
                      const std::atomic<bool>& stop, RtspProbe& probe) {
  using namespace camera_test;
  Close();
  stop_ = &stop;
  read_ = options.read;
  login_ = options.login;
  timedOut_ = unsupported_ = gather_ = false;
  begin_ = end_ = 0;
  sequence_ = nonceCount_ = 0;
  challenge_.clear();
  session_.clear();
  depacketizer_.reset();
  early_.clear();
  avcodec_parameters_free(&video_);
  rate_ = 0;
  std::random_device random;
  char nonce[17];
  std::snprintf(nonce, sizeof nonce, "%08x%08x", random(), random());
  clientNonce_ = nonce;

  // A negative descriptor ends Open at once, without the failed handler.
  fd_ = ConnectRtspCamera(url, options, stop, probe);
  if (fd_ < 0) return false;
  const std::string address = RtspAddressWithoutLogin(url);
  // The exchange up to the stream's start is bounded as a whole.
  const auto deadline = Clock::now() + std::min(options.connect, options.read);
  // Classifies a failure as cancelled, timed out, or an FFmpeg error, then closes.
  auto failed = [&](int result) {
    if (stop.load()) {
      probe.code = kCancelled;
      probe.error = "cancelled";
    } else if (timedOut_) {
      probe.code = kTimeout;
      probe.error = "no RTSP answer in time";
    } else {
      probe.code = kNoPicture;
      char text[AV_ERROR_MAX_STRING_SIZE] = {};
      av_strerror(result, text, sizeof text);
      probe.error = std::string("the stream cannot be opened: ") + text;
    }
    Close();
    return false;
  };
  auto refused = [&](const Message& response) {
    FailWithRtspStatus(probe, response.status, options.login.use, response.reason);
    Close();
    return false;
  };

  Message response;
  if (const int result = Request("OPTIONS", address, "", response, deadline); result < 0)
    return failed(result);
  // A 401 after the login round means the login was refused; other OPTIONS statuses go on.
  if (response.status == 401) return refused(response);
  // Keep-alives use GET_PARAMETER when the camera lists it in Public, else OPTIONS.
  getParameter_ = Header(response.headers, "Public").find("GET_PARAMETER") != std::string::npos;
  if (const int result =
          Request("DESCRIBE", address, "Accept: application/sdp\r\n", response, deadline);
      result < 0) {
    return failed(result);
  }
  if (response.status != 200) return refused(response);
  // Track controls resolve against Content-Base, then Content-Location, then the address.
  std::string base = Header(response.headers, "Content-Base");
  if (base.empty()) base = Header(response.headers, "Content-Location");
  if (base.empty()) base = address;

  // The first video track of the description: its codec, control and parameter sets.
  std::string codec, control, sessionControl, fmtp;
  int rate = 0;
  bool inVideo = false, videoFound = false, inMedia = false;
  std::string payloadType;
  size_t at = 0;
  const std::string& sdp = response.body;
  // Session-level a=control lines come before any m= line; only the first video section is read.
  // E.g. "m=video 0 RTP/AVP 96" gives payload type 96, and "a=rtpmap:96 H264/90000" codec H264.
  while (at < sdp.size()) {
    const size_t end = std::min(sdp.find('\n', at), sdp.size());
    const std::string_view line = Trim(std::string_view(sdp).substr(at, end - at));
    at = end + 1;
    if (line.starts_with("m=")) {
      inMedia = true;
      inVideo = !videoFound && line.starts_with("m=video ");
      if (inVideo) {
        videoFound = true;
        const size_t last = line.rfind(' ');
        payloadType = std::string(line.substr(last + 1));
      }
      continue;
    }
    if (!inMedia && line.starts_with("a=control:")) sessionControl = line.substr(10);
    if (!inVideo) continue;
    if (line.starts_with("a=control:")) {
      control = line.substr(10);
    } else if (line.starts_with("a=rtpmap:" + payloadType + " ")) {
      // Skips "a=rtpmap:", the payload type and its space; the fmtp line below skips its own
      // prefix likewise.
      const std::string_view map = line.substr(10 + payloadType.size());
      codec = std::string(map.substr(0, map.find('/')));
    } else if (line.starts_with("a=fmtp:" + payloadType + " ")) {
      fmtp = line.substr(8 + payloadType.size());
    } else if (line.starts_with("a=framerate:")) {
      rate = static_cast<int>(std::lround(std::atof(std::string(line.substr(12)).c_str())));
    }
  }
  if (!videoFound) {
    probe.rtspStatus = 200;
    probe.code = kNoPicture;
    probe.error = "the stream holds no video";
    Close();
    return false;
  }
  // Codec names compare case-insensitively; H265 and HEVC both mean H.265.
  const bool h265 = EqualsNoCase(codec, "H265") || EqualsNoCase(codec, "HEVC");
  if (!h265 && !EqualsNoCase(codec, "H264")) {
    // unsupported_ marks a codec this reader does not take; no probe code is set for it here.
    unsupported_ = true;
    probe.error = "not an H.264 or H.265 stream";
    Close();
    return false;
  }
  video_ = avcodec_parameters_alloc();
  if (!video_) return failed(AVERROR(ENOMEM));
  video_->codec_type = AVMEDIA_TYPE_VIDEO;
  video_->codec_id = h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
  depacketizer_ = std::make_unique<RtpDepacketizer>(h265);

  // Parameter sets in the description, base64 each: sprop-parameter-sets=a,b or sprop-vps/sps/pps.
  RtpDepacketizer::Unit described;
  // Each key's value runs to the next ';' and holds comma-separated base64 items; undecodable ones
  // are skipped.
  for (const char* name : {"sprop-vps", "sprop-sps", "sprop-pps", "sprop-parameter-sets"}) {
    const size_t key = fmtp.find(std::string(name) + "=");
    if (key == std::string::npos) continue;
    const size_t start = key + std::strlen(name) + 1;
    const std::string list =
        fmtp.substr(start, std::min(fmtp.find(';', start), fmtp.size()) - start);
    for (size_t i = 0; i < list.size();) {
      const size_t comma = std::min(list.find(',', i), list.size());
      const std::string encoded(Trim(std::string_view(list).substr(i, comma - i)));
      std::vector<uint8_t> decoded(encoded.size() * 3 / 4 + 4);
      const int size =
          av_base64_decode(decoded.data(), encoded.c_str(), static_cast<int>(decoded.size()));
      if (size > 0) {
        described.bytes.insert(described.bytes.end(), kStartCode, kStartCode + 4);
        described.bytes.insert(described.bytes.end(), decoded.begin(), decoded.begin() + size);
      }
      i = comma + 1;
    }
  }
  // The result is not needed: sets that give no size leave width 0, and the stream's own sets are
  // then awaited.
  TakeParameterSets(described);

  // Channels 0 and 1 are asked for; the camera's Transport answer may pick others, read from
  // interleaved=.
  videoChannel_ = 0;
  if (const int result =
          Request("SETUP", ControlUrl(base, control),
                  "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n", response, deadline);
      result < 0) {
    return failed(result);
  }
  if (response.status != 200) return refused(response);
  const std::string sessionHeader = Header(response.headers, "Session");
  // The session id is the part before ';'. E.g. "1234;timeout=60" gives id 1234 and a keep-alive
  // every 30 seconds.
  session_ = std::string(Trim(std::string_view(sessionHeader).substr(0, sessionHeader.find(';'))));
  auto timeout = std::chrono::seconds(kDefaultSessionTimeout);
  if (const size_t t = sessionHeader.find("timeout="); t != std::string::npos) {
    const int seconds = std::atoi(sessionHeader.c_str() + t + 8);
    if (seconds > 1) timeout = std::chrono::seconds(seconds);
  }
  keepAlive_ = timeout / 2;
  const std::string transport = Header(response.headers, "Transport");
  if (const size_t i = transport.find("interleaved="); i != std::string::npos) {
    videoChannel_ = std::atoi(transport.c_str() + i + 12);
  }
  // PLAY goes to the session-level control, or to the base without one.
  playUrl_ = sessionControl.empty() ? base : ControlUrl(base, sessionControl);
  if (const int result = Request("PLAY", playUrl_, "Range: npt=0.000-\r\n", response, deadline);
      result < 0) {
    return failed(result);
  }
  if (response.status != 200) return refused(response);
  // The first keep-alive falls due half a timeout after PLAY.
  nextKeepAlive_ = Clock::now() + keepAlive_;
  // Gathering pauses start only after PLAY, so they never slow the setup exchange.
  gather_ = true;
  probe.rtspStatus = 200;
  probe.loginAccepted = options.login.use;

  // A camera that keeps its parameter sets out of the description sends them with its key
  // frames: the pictures up to the first of them are kept for the reader.
  if (video_->width <= 0) {
    // A new deadline from read, not the opening one. Reading stops once a unit's sets give a size
    // or 64 units are kept; Open still succeeds with width 0 in the latter case.
    const auto first = Clock::now() + options.read;
    while (video_->width <= 0 && early_.size() < kMaxEarlyUnits) {
      RtpDepacketizer::Unit unit;
      while (!depacketizer_->Pop(unit)) {
        Message ignored;
        if (const int result = NextMessage(ignored, true, first); result < 0) return failed(result);
      }
      if (unit.parameterSets) TakeParameterSets(unit);
      early_.push_back(std::move(unit));
    }
  }
  // The description's frame rate is used only when parameter sets gave no timing.
  if (rate_ <= 0) rate_ = rate;
  probe.codecId = video_->codec_id;
  probe.codec = RtspCodecName(probe.codecId);
  probe.width = video_->width;
  probe.height = video_->height;
  probe.rate = rate_;
  probe.text = RtspStreamText(probe.codecId, probe.width, probe.height, probe.rate);
  return true;
}

// Serves the units kept while opening first. Timestamps are the depacketizer's unwrapped RTP
// times, starting at 0. Each wait for data is bounded by read_ from now, so a silent camera ends
// the call with AVERROR_EXIT and timedOut_ set.
int RtspReader::ReadVideoPacket(AVPacket* packet) {
  if (fd_ < 0 || !depacketizer_) return AVERROR(EINVAL);
  timedOut_ = false;
  RtpDepacketizer::Unit unit;
  if (!early_.empty()) {
    unit = std::move(early_.front());
    early_.pop_front();
  } else {
    while (!depacketizer_->Pop(unit)) {
      const auto now = Clock::now();
      if (now >= nextKeepAlive_) {
        nextKeepAlive_ = now + keepAlive_;
        // The keep-alive's answer is not awaited; NextMessage reads and drops it with the rest.
        if (!Send(getParameter_ ? "GET_PARAMETER" : "OPTIONS", playUrl_, "")) {
          return stop_->load() ? AVERROR_EXIT : AVERROR(EPIPE);
        }
      }
      // Answers to the keep-alive, and anything else the camera says, are read and let go.
      Message ignored;
      if (const int result = NextMessage(ignored, true, now + read_); result < 0) return result;
    }
  }
  // Copies the unit into a new packet of its size; the key flag follows the depacketizer's.
  if (const int result = av_new_packet(packet, static_cast<int>(unit.bytes.size())); result < 0)
    return result;
  std::memcpy(packet->data, unit.bytes.data(), unit.bytes.size());
  packet->pts = packet->dts = unit.timestamp;
  if (unit.key) packet->flags |= AV_PKT_FLAG_KEY;
  return 0;
}

}  // namespace orvane
