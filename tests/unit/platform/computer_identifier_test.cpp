/*
 * Tests that build a computer identifier from a machine id and an adapter address, and check the
 * chosen adapter against sysfs.
 */
#include "platform/computer_identifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace orvane {
namespace {

TEST(ComputerIdentifier, CombinesMachineIdAndAdapter) {
  // Whitespace around the id is trimmed. The address is printed as 12 upper-case hex digits with
  // zero padding. An empty id becomes "0", and a blank id with no adapter gives UNKNOWN.
  EXPECT_EQ(ComputerIdentifier(" 0a1b2c \n", 0x0011223344AB), "0a1b2c-0011223344AB");
  EXPECT_EQ(ComputerIdentifier("", 0xA0B1C2D3E4F5), "0-A0B1C2D3E4F5");
  EXPECT_EQ(ComputerIdentifier("  \n", 0), "UNKNOWN");
  EXPECT_EQ(ComputerIdentifier("id", 0), "id-000000000000");
}

// Reads the same answer from sysfs, a different source than the one the code uses.
TEST(AdapterAddress, MatchesFirstNonZeroInterfaceOfSysfs) {
  std::map<int, uint64_t> byIndex;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
    int index = 0, type = 0;
    std::string text;
    std::ifstream(entry.path() / "ifindex") >> index;
    std::ifstream(entry.path() / "type") >> type;
    std::ifstream(entry.path() / "address") >> text;
    if (type == 772 || text.size() != 17) continue;  // loopback, or not a 6-byte address
    // The six two-digit groups of "aa:bb:cc:dd:ee:ff" are joined without colons and read as one
    // hex number.
    const uint64_t address =
        std::stoull(text.substr(0, 2) + text.substr(3, 2) + text.substr(6, 2) + text.substr(9, 2) +
                        text.substr(12, 2) + text.substr(15, 2),
                    nullptr, 16);
    if (address != 0) byIndex.emplace(index, address);
  }
  // `std::map` is ordered by key, so `begin()` is the interface with the lowest index.
  EXPECT_EQ(AdapterAddress(), byIndex.empty() ? 0 : byIndex.begin()->second);
}

}  // namespace
}  // namespace orvane
