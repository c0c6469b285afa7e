/*
 * Builds an identifier for this computer from the system machine id and a network adapter address,
 * falling back when either is missing.
 */
#include "app/computer_identifier.h"

#include <cstdio>
#include <fstream>

#include "app/codec.h"

namespace orvane {
namespace {

constexpr size_t kMaxMachineId = 1024;

std::string ReadMachineId() {
  std::ifstream in("/etc/machine-id", std::ios::binary);
  // At most 1024 bytes are read; a missing file gives a count of zero and so an empty id.
  std::string id(kMaxMachineId, '\0');
  in.read(id.data(), static_cast<std::streamsize>(id.size()));
  id.resize(static_cast<size_t>(in.gcount()));
  return id;
}

std::string_view TrimBlanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string ComputerIdentifier(std::string_view machineId, uint64_t adapterAddress) {
  machineId = TrimBlanks(machineId);
  char hex[13];
  // The low 48 bits as 12 uppercase hex digits; the buffer holds those plus the terminator, so
  // 0x1A2B3C gives "0000001A2B3C".
  std::snprintf(hex, sizeof hex, "%012llX",
                static_cast<unsigned long long>(adapterAddress & 0xFFFFFFFFFFFFull));
  // "abc\n" with 0x1A2B3C gives "abc-0000001A2B3C"; without an id but with an address it is
  // "0-0000001A2B3C"; with neither it is "UNKNOWN".
  if (!machineId.empty()) return std::string(machineId) + "-" + hex;
  if (adapterAddress != 0) return std::string("0-") + hex;
  return "UNKNOWN";
}

std::string ComputerIdentifier() {
  return ComputerIdentifier(ReadMachineId(), AdapterAddress());
}

}  // namespace orvane
