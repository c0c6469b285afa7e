#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A video compressor the export can use: the FourCC it is named by in the AVI file and towards
// the service (0 = uncompressed), and its description.
struct VideoCodec {
  uint32_t fourCC = 0;
  std::string description;
  bool operator==(const VideoCodec&) const = default;
};

// The 32-bit little-endian value of four characters.
uint32_t FourCC(std::string_view four);

// The compressors preferred for export, in their order; case matters.
const std::vector<uint32_t>& PreferredFourCCs();

// The offered compressors from the installed ones (in enumeration order): for each preferred
// FourCC in order, every installed compressor with it; when none matches, all of them as
// enumerated.
std::vector<VideoCodec> OfferedCodecs(const std::vector<VideoCodec>& installed);

// The codec list of the export settings: the offered installed video encoders (found once per
// process and kept), then the uncompressed entry with the given description.
std::vector<VideoCodec> VideoCodecList(const std::string& uncompressedDescription);

}  // namespace orvane
