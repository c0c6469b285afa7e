#pragma once

#include <string>
#include <vector>

#include "base/shell.h"

namespace orvane::test {

// A desktop shell that keeps what it was asked to open and answers `answer`.
struct SpyShell : IShell {
  bool Open(const std::string& target) override {
    opened.push_back(target);
    return answer;
  }
  std::vector<std::string> opened;
  bool answer = true;
};

}  // namespace orvane::test
