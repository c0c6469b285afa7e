/*
 * Tests how addresses and documents are opened through a replaceable shell, and a sorted list that
 * drops duplicates without case. SetShell installs a SpyShell that records each target and returns
 * its answer field. The test resets the shell to nullptr at the end, after which OpenDocument
 * reports failure.
 */
#include "base/shell.h"

#include <gtest/gtest.h>

#include "base/sorted_unique_list.h"
#include "support/spy_shell.h"

namespace orvane {
namespace {

TEST(Shell, OpenAddressChoosesMailOrWeb) {
  test::SpyShell shell;
  SetShell(&shell);
  struct Case {
    const char* address;
    const char* opened;
  } cases[] = {
      {"user@host.example", "mailto:user@host.example"},
      {"HTTPS://www.orvane.example/x", "HTTPS://www.orvane.example/x"},
      {"http://a.example", "http://a.example"},
      {"www.orvane.example", "http://www.orvane.example"},
      {"htt", "http://htt"},
  };
  for (const Case& c : cases) {
    shell.opened.clear();
    EXPECT_TRUE(OpenAddress(c.address));
    EXPECT_EQ(shell.opened, std::vector<std::string>{c.opened}) << c.address;
  }
  // With the spy answering false, OpenDocument reports failure, though the target still reached
  // the shell.
  shell.answer = false;
  EXPECT_FALSE(OpenDocument("/no/such/file"));
  EXPECT_EQ(shell.opened.back(), "/no/such/file");
  SetShell(nullptr);
  EXPECT_FALSE(OpenDocument("/tmp"));
}

// Adding a name already held in another case is ignored and the first spelling is kept, as with
// "Vendor" and "axis". The order ignores case, and IndexOf matches without case, returning -1 when
// the name is absent.
TEST(SortedUniqueList, SortsAndIgnoresDuplicatesWithoutCase) {
  SortedUniqueList list = NewSortedUniqueList();
  for (const char* s : {"Vendor", "axis", "vendor", "Beta", "AXIS", "a"}) list.Add(s);
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()),
            (std::vector<std::string>{"a", "axis", "Beta", "Vendor"}));
  EXPECT_EQ(list.IndexOf("BETA"), 2);
  EXPECT_EQ(list.IndexOf("gamma"), -1);
}

}  // namespace
}  // namespace orvane
