/*
 * Builds this computer's identifier from the trimmed contents of /etc/machine-id and one hardware
 * address. AdapterAddress picks the address from the interface list, and the no-argument
 * ComputerIdentifier reads both sources and hands them to the two-argument form, which only
 * formats.
 */
#include "platform/computer_identifier.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace orvane {
namespace {

constexpr size_t kMaxMachineId = 1024;

std::string ReadMachineId() {
  std::ifstream in("/etc/machine-id", std::ios::binary);
  // Reads at most kMaxMachineId bytes; a missing file leaves gcount at 0, giving an empty id.
  std::string id(kMaxMachineId, '\0');
  in.read(id.data(), static_cast<std::streamsize>(id.size()));
  id.resize(static_cast<size_t>(in.gcount()));
  return id;
}

std::string_view TrimBlanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // For " ab\n", first is 1 and the last non-blank is 2, so the result is "ab".
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string ComputerIdentifier(std::string_view machineId, uint64_t adapterAddress) {
  machineId = TrimBlanks(machineId);
  char hex[13];
  std::snprintf(hex, sizeof hex, "%012llX",
                static_cast<unsigned long long>(adapterAddress & 0xFFFFFFFFFFFFull));
  if (!machineId.empty()) return std::string(machineId) + "-" + hex;
  if (adapterAddress != 0) return std::string("0-") + hex;
  return "UNKNOWN";
}

uint64_t AdapterAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  std::map<int, uint64_t> byIndex;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != 6) continue;
    uint64_t address = 0;
    for (int i = 0; i < 6; ++i) address = (address << 8) | link->sll_addr[i];
    // The map is ordered by interface index, so begin() below yields the lowest-indexed address.
    if (address != 0) byIndex.emplace(link->sll_ifindex, address);
  }
  freeifaddrs(list);
  return byIndex.empty() ? 0 : byIndex.begin()->second;
}

std::string ComputerIdentifier() {
  return ComputerIdentifier(ReadMachineId(), AdapterAddress());
}

}  // namespace orvane
