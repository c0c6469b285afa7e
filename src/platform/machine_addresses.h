#pragma once

#include <string>
#include <vector>

namespace orvane {

// The IP addresses of this computer that other machines can reach it at: those of the network
// interfaces that are up, loopback and link-local addresses left out; IPv4 first, then IPv6, each
// in interface order, without repeats.
struct MachineAddresses {
  std::vector<std::string> v4;
  std::vector<std::string> v6;
};
MachineAddresses ReadMachineAddresses();

}  // namespace orvane
