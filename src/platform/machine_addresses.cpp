/*
 * Walks the interface list from getifaddrs once, skipping entries without an address and
 * interfaces that are down or loopback. Each IPv4 or IPv6 address that passes the filters is
 * turned into text with inet_ntop and appended to its family's list unless it is already there.
 * Other address families are passed over. A failed getifaddrs yields two empty lists.
 */
#include "platform/machine_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace orvane {

namespace {

void AddOnce(std::vector<std::string>& list, const char* address) {
  // The first occurrence keeps its place, so interface order holds and an address seen on two
  // interfaces appears once.
  if (std::find(list.begin(), list.end(), address) == list.end()) list.emplace_back(address);
}

}  // namespace

MachineAddresses ReadMachineAddresses() {
  MachineAddresses addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 ||
        (entry->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      // 169.254/16 is link-local: no other machine routes to it.
      if ((ntohl(in->sin_addr.s_addr) >> 16) == 0xA9FE) continue;
      if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) AddOnce(addresses.v4, text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      // fe80::/10 needs the interface named after it, which a phone's browser cannot take.
      if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) continue;
      if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text)) AddOnce(addresses.v6, text);
    }
  }
  // The strings were copied out of the list, so they stay valid after it is freed.
  freeifaddrs(list);
  return addresses;
}

}  // namespace orvane
