#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace orvane::test {

using OrvanectlResult = ProgramResult;

inline const std::string kOrvanectlProgram = ORVANE_BINARY_DIR "/bin/orvanectl";

// Runs `command` (a program and its arguments) as RunProgram does, with no input.
inline ProgramResult RunCommand(const std::vector<std::string>& command,
                                const std::vector<std::string>& environment = {},
                                std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  if (command.empty()) return {};
  return RunProgram(command.front(), {command.begin() + 1, command.end()}, environment,
                    std::nullopt, deadline);
}

// Runs build/bin/orvanectl as RunProgram does, with no input.
inline OrvanectlResult RunOrvanectl(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment = {},
                                    std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  return RunProgram(kOrvanectlProgram, arguments, environment, std::nullopt, deadline);
}

// The same against the service on `port`, named with --port ahead of `arguments`.
inline OrvanectlResult RunOrvanectlOn(uint16_t port, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--port", std::to_string(port)});
  return RunOrvanectl(arguments);
}

// The same as the user nobody (group nogroup, no other groups), through setpriv; needs root. The
// program runs from a copy in a folder that user can reach, since the build folder may not be.
inline OrvanectlResult RunOrvanectlOnAsNobody(uint16_t port, std::vector<std::string> arguments) {
  TempDir folder;
  const auto program = folder / "orvanectl";
  std::error_code error;
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755), error);
  std::filesystem::copy_file(kOrvanectlProgram, program, error);
  arguments.insert(arguments.begin(),
                   {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                    program.string(), "--port", std::to_string(port)});
  return RunCommand(arguments);
}

}  // namespace orvane::test
