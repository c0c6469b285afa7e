#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Reply types of the command session that the service sends.
inline constexpr uint8_t kReplyText = 0;
inline constexpr uint8_t kReplyPicturePart = 1;
inline constexpr uint8_t kReplyCameraList = 3;
inline constexpr uint8_t kReplyPictureLast = 4;
inline constexpr uint8_t kReplyRefusal = 8;
inline constexpr uint8_t kReplyRecordings = 9;
inline constexpr uint8_t kReplyMotion = 200;

// Request types the panel sends.
inline constexpr uint8_t kRequestCommand = 0;
inline constexpr uint8_t kRequestPicture = 1;
inline constexpr uint8_t kRequestMotion = 200;

// One reply of the service to one command.
struct TServiceReply {
  uint8_t type = kReplyText;
  std::string payload;
};

}  // namespace orvane
