// The main of a fuzz target built without libFuzzer: runs the target once on each input named on
// the command line (a file, or every file of a folder), as libFuzzer does with -runs=0. Options
// (arguments starting with '-') are libFuzzer's and are ignored.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    if (argv[i][0] == '-') continue;
    if (!fs::exists(arg)) {
      std::cerr << "No such input: " << arg.string() << std::endl;
      return 2;
    }
    if (fs::is_directory(arg)) {
      for (const auto& entry : fs::directory_iterator(arg)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else {
      inputs.push_back(arg);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    // Exactly the input's size, so that a sanitizer sees a read past its end.
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    auto data = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    std::cerr << "Running " << path.string() << std::endl;
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
  }
  std::cerr << "Executed " << inputs.size() << " inputs" << std::endl;
  // A target without a corpus is a mistake in the tree, not a pass.
  return inputs.empty() ? 1 : 0;
}
