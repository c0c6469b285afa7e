#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace orvane::test {

using OrvanectlResult = ProgramResult;

// Runs build/bin/orvanectl as RunProgram does, with no input.
inline OrvanectlResult RunOrvanectl(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment = {},
                                    std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  return RunProgram(ORVANE_BINARY_DIR "/bin/orvanectl", arguments, environment, std::nullopt,
                    deadline);
}

// The same against the service on `port`, named with --port ahead of `arguments`.
inline OrvanectlResult RunOrvanectlOn(uint16_t port, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--port", std::to_string(port)});
  return RunOrvanectl(arguments);
}

}  // namespace orvane::test
