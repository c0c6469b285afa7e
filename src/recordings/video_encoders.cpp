/*
 * Enumerates FFmpeg's video encoders, gives each an AVI FourCC through the RIFF video tag table,
 * and keeps the ones that open. All candidates are collected before any is opened, so the
 * preferred-only filter is settled first. The test opens run with FFmpeg logging silenced, and the
 * caller's log level is restored afterwards.
 */
#include "recordings/video_encoders.h"

#include <algorithm>
#include <cctype>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace orvane {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string FourCCText(uint32_t fourCC) {
  std::string text;
  // Inverse of FourCC: the lowest byte becomes the first character.
  for (int i = 0; i < 4; ++i) text += static_cast<char>(fourCC >> (8 * i) & 0xFF);
  return text;
}

// The AVI FourCC the encoder is offered under; 0 when AVI has none for its codec.
uint32_t EncoderFourCC(const AVCodec& encoder, const AVCodecTag* const* tags,
                       const std::vector<uint32_t>& preferred) {
  const std::string name = Lower(encoder.name);
  uint32_t first = 0;
  for (uint32_t candidate : preferred) {
    // A preferred FourCC counts only when the RIFF tags map it to this encoder's codec id.
    if (av_codec_get_id(tags, candidate) != encoder.id) continue;
    // A preferred FourCC spelled inside the encoder's name is taken at once. Both sides are
    // lowercased, so case does not matter here.
    if (name.find(Lower(FourCCText(candidate))) != std::string::npos) return candidate;
    if (first == 0) first = candidate;
  }
  // Otherwise the first matching preferred FourCC, else the tag table's FourCC for the codec id. A
  // result of 0 makes the caller drop the encoder.
  return first != 0 ? first : av_codec_get_tag(tags, encoder.id);
}

// Whether the encoder opens for a small picture (hardware encoders fail without their device).
bool Opens(const AVCodec& encoder) {
  AVCodecContext* context = avcodec_alloc_context3(&encoder);
  if (context == nullptr) return false;
  // The picture size and the 5 frames per second exist only for the open test. The pixel format is
  // the encoder's first listed one, or YUV420P when it lists none.
  context->width = 320;
  context->height = 240;
  context->time_base = {1, 5};
  context->framerate = {5, 1};
  context->pix_fmt = encoder.pix_fmts != nullptr ? encoder.pix_fmts[0] : AV_PIX_FMT_YUV420P;
  const bool opened = avcodec_open2(context, &encoder, nullptr) == 0;
  // The context is freed whether or not opening succeeded.
  avcodec_free_context(&context);
  return opened;
}

}  // namespace

std::vector<VideoCodec> InstalledVideoEncoders(const std::vector<uint32_t>& preferred) {
  // Null-terminated array of tag tables, the form av_codec_get_id and av_codec_get_tag take.
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  struct Candidate {
    const AVCodec* encoder;
    uint32_t fourCC;
  };
  std::vector<Candidate> candidates;
  void* iterator = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iterator)) {
    if (!av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO) continue;
    // Experimental encoders are skipped before any FourCC lookup.
    if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) continue;
    const uint32_t fourCC = EncoderFourCC(*codec, tags, preferred);
    if (fourCC != 0) candidates.push_back({codec, fourCC});
  }
  const auto isPreferred = [&](const Candidate& c) {
    return std::find(preferred.begin(), preferred.end(), c.fourCC) != preferred.end();
  };
  const bool anyPreferred = std::any_of(candidates.begin(), candidates.end(), isPreferred);

  // Trying an encoder prints its complaints; the list is quiet about the ones that fail.
  const int logLevel = av_log_get_level();
  av_log_set_level(AV_LOG_QUIET);
  std::vector<VideoCodec> installed;
  for (const Candidate& c : candidates) {
    // When any candidate has a preferred FourCC, the others are never opened.
    if (anyPreferred && !isPreferred(c)) continue;
    if (!Opens(*c.encoder)) continue;
    installed.push_back(
        {c.fourCC, c.encoder->long_name != nullptr ? c.encoder->long_name : c.encoder->name});
  }
  av_log_set_level(logLevel);
  return installed;
}

}  // namespace orvane
