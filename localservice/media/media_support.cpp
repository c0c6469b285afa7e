/*
 * Shared FFmpeg helpers: logging silenced once for the process, error codes turned into text, and
 * deleters that let smart pointers release format, codec, frame and packet objects.
 */
#include "media/media_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace orvane {

void InitMediaLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string MediaErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void MediaInputCloser::operator()(AVFormatContext* context) const {
  // Each FFmpeg release call takes the address of the pointer, so the deleter passes its own
  // parameter's address.
  avformat_close_input(&context);
}

void MediaCodecCloser::operator()(AVCodecContext* context) const {
  avcodec_free_context(&context);
}

void MediaFrameFreer::operator()(AVFrame* frame) const {
  av_frame_free(&frame);
}

void MediaPacketFreer::operator()(AVPacket* packet) const {
  av_packet_free(&packet);
}

}  // namespace orvane
