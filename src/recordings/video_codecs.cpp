/*
 * Builds the export codec list. The preferred FourCC order filters and orders the installed
 * encoders, the result is enumerated once per process and cached, and each call appends an
 * uncompressed entry to a copy.
 */
#include "recordings/video_codecs.h"

#include <mutex>

#include "recordings/video_encoders.h"

namespace orvane {

uint32_t FourCC(std::string_view four) {
  uint32_t value = 0;
  // The first character goes into the lowest byte. Missing characters leave high bytes zero, and
  // characters past four are ignored.
  for (size_t i = 0; i < 4 && i < four.size(); ++i) {
    value |= uint32_t{static_cast<unsigned char>(four[i])} << (8 * i);
  }
  return value;
}

const std::vector<uint32_t>& PreferredFourCCs() {
  static const std::vector<uint32_t> preferred = {FourCC("MSVC"), FourCC("CRAM"), FourCC("WHAM"),
                                                  FourCC("DIVX"), FourCC("divx"), FourCC("DX50"),
                                                  FourCC("XVID"), FourCC("WMV3"), FourCC("FFV1")};
  return preferred;
}

std::vector<VideoCodec> OfferedCodecs(const std::vector<VideoCodec>& installed) {
  std::vector<VideoCodec> offered;
  for (uint32_t fourCC : PreferredFourCCs()) {
    for (const VideoCodec& codec : installed) {
      if (codec.fourCC == fourCC) offered.push_back(codec);
    }
  }
  // Installed codecs without a preferred FourCC are dropped unless none of them match.
  return offered.empty() ? installed : offered;
}

std::vector<VideoCodec> VideoCodecList(const std::string& uncompressedDescription) {
  static std::once_flag once;
  static std::vector<VideoCodec> offered;
  // call_once runs the enumeration a single time even with concurrent callers. Later calls copy
  // the cached vector, so each caller's description goes only into its own copy.
  std::call_once(once, [] { offered = OfferedCodecs(InstalledVideoEncoders(PreferredFourCCs())); });
  std::vector<VideoCodec> list = offered;
  list.push_back({0, uncompressedDescription});
  return list;
}

}  // namespace orvane
