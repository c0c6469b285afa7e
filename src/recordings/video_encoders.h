#pragma once

#include <cstdint>
#include <vector>

#include "recordings/video_codecs.h"

namespace orvane {

// The video encoders of the FFmpeg libraries that can be written into an AVI file, in FFmpeg's
// order, each under one AVI FourCC of its codec (the first of `preferred` that names the codec,
// one that the encoder's own name spells first, else the codec's usual AVI FourCC) and with its
// long name. Encoders that are experimental, or that cannot be opened here (hardware that is
// absent), are left out; when any encoder has a preferred FourCC, only those are tried.
std::vector<VideoCodec> InstalledVideoEncoders(const std::vector<uint32_t>& preferred);

}  // namespace orvane
