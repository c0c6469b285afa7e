#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::fuzz {

// The session key of the frames the fuzz targets read (and their seeds were sealed with).
inline constexpr std::string_view kSessionKey = "0123456789ABCDEF";

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Cuts a fuzzer's input into the pieces a target needs, from the front. Past the end every piece
// is empty.
class InputReader {
 public:
  explicit InputReader(std::string_view input) : rest_(input) {}
  bool Empty() const { return rest_.empty(); }
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return byte;
  }
  // A piece whose length comes first, in two bytes (little-endian).
  std::string_view Piece() {
    const size_t length = Byte() | (size_t{Byte()} << 8);
    const std::string_view piece = rest_.substr(0, length);
    rest_.remove_prefix(piece.size());
    return piece;
  }
  std::string_view Rest() {
    const std::string_view rest = rest_;
    rest_ = {};
    return rest;
  }

 private:
  std::string_view rest_;
};

// The lines of a text (cut at LF), at most `max` of them.
inline std::vector<std::string_view> Lines(std::string_view text, size_t max) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < max) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// A property of the reader that must hold for every input; a failure is a finding. What failed is
// written to the fuzzer's log when the property has a name.
inline void Require(bool condition, const char* what = nullptr) {
  if (condition) return;
  if (what != nullptr) std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Replaces a file with the input, for readers that read files.
inline void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), content.size());
}

}  // namespace orvane::fuzz
