#pragma once

#include <cstdint>
#include <string>

#include "servicelink/command_catalogue.h"

namespace orvane {

// A text reply; the picture, list, refusal and motion types are those of the command catalogue.
inline constexpr uint8_t kReplyText = 0;

// One reply of the service to one command.
struct CommandReply {
  uint8_t type = kReplyText;
  std::string payload;
};

}  // namespace orvane
