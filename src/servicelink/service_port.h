#pragma once

#include <cstdint>

namespace orvane {

// The loopback port of the local service's command session.
constexpr uint16_t kDefaultServicePort = 6110;

// ORVANE_SERVICE_PORT when it holds a port number (1-65535), else 6110.
uint16_t ServicePort();

}  // namespace orvane
