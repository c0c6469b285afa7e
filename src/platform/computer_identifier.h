#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The 48-bit hardware address of the first network interface, in interface index order, that has
// a non-zero one (loopback skipped); the first address byte is the most significant. 0 when none.
uint64_t AdapterAddress();

// Identifies this computer to the online service: the machine id (/etc/machine-id, trimmed) + "-"
// + the first network adapter address as 12 upper-case hex digits; "0-" + the address without a
// machine id; "UNKNOWN" with neither.
std::string ComputerIdentifier();
std::string ComputerIdentifier(std::string_view machineId, uint64_t adapterAddress);

}  // namespace orvane
