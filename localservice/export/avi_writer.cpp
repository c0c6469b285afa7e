/*
 * Encodes RGB pictures into an AVI written to a file descriptor with libavformat and libavcodec,
 * and checks the result by decoding it back. Open sets up the encoder, stream, RGB converter and
 * header; each Write converts one picture and drains the encoder's packets into the file; Finish
 * flushes the encoder, writes the trailer and closes. Abandon frees all of it, runs on every
 * failure and in the destructor, and leaves every pointer null so it can run again. VerifyAvi
 * reopens the file by path and counts whole pictures of the expected size.
 */
#include "export/avi_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include "media/file_output.h"
#include "media/media_support.h"

namespace orvane {

namespace {

const AVCodec* EncoderOf(uint32_t fourCC) {
  // A fourCC of 0 asks for uncompressed video; any other is looked up in the RIFF video tag table,
  // and an unknown one gives no encoder.
  if (fourCC == 0) return avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tags, fourCC);
  return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

AVPixelFormat PixelFormatOf(const AVCodec* codec, uint32_t fourCC) {
  // Raw frames are stored as BGR24; other encoders get the first format they list, or YUV 4:2:0
  // when they list none.
  if (fourCC == 0) return AV_PIX_FMT_BGR24;
  if (codec->pix_fmts && codec->pix_fmts[0] != AV_PIX_FMT_NONE) return codec->pix_fmts[0];
  return AV_PIX_FMT_YUV420P;
}

}  // namespace

std::string FourCCText(uint32_t fourCC) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    // The low byte is the first character, so 'MJPG' packed little-endian prints as MJPG;
    // unprintable bytes show as '?'.
    const char c = static_cast<char>((fourCC >> (8 * i)) & 0xFF);
    text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  }
  return text;
}

bool FindAviEncoder(uint32_t fourCC, std::string& encoderName) {
  InitMediaLibrary();
  const AVCodec* codec = EncoderOf(fourCC);
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) return false;
  encoderName = codec->name;
  return true;
}

bool IsLosslessAviCodec(uint32_t fourCC) {
  const AVCodec* codec = EncoderOf(fourCC);
  const AVCodecDescriptor* descriptor = codec ? avcodec_descriptor_get(codec->id) : nullptr;
  return descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) &&
         !(descriptor->props & AV_CODEC_PROP_LOSSY);
}

AviWriter::AviWriter() = default;

AviWriter::~AviWriter() {
  Abandon();
}

void AviWriter::Abandon() {
  if (output_) {
    CloseFileOutput(output_);
    avformat_free_context(output_);
    output_ = nullptr;
  }
  avcodec_free_context(&encoder_);
  // sws_freeContext does not clear the pointer, unlike the other frees here, so it is cleared by
  // hand.
  sws_freeContext(converter_);
  converter_ = nullptr;
  av_frame_free(&picture_);
  av_packet_free(&packet_);
}

bool AviWriter::Open(int fd, uint32_t fourCC, int width, int height, int framesPerSecond,
                     std::string& error) {
  InitMediaLibrary();
  // Reopening discards any file this writer still had open.
  Abandon();
  const AVCodec* codec = EncoderOf(fourCC);
  if (!codec) {
    // Before the fd is attached to the output, failures close it here themselves.
    close(fd);
    error = "no encoder for the codec " + FourCCText(fourCC);
    return false;
  }
  int result = avformat_alloc_output_context2(&output_, nullptr, "avi", nullptr);
  if (result < 0 || !output_) {
    close(fd);
    output_ = nullptr;
    error = MediaErrorText(result);
    return false;
  }
  if (!AttachFileOutput(output_, fd)) {
    Abandon();
    error = "out of memory";
    return false;
  }
  encoder_ = avcodec_alloc_context3(codec);
  picture_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  AVStream* stream = avformat_new_stream(output_, nullptr);
  if (!encoder_ || !picture_ || !packet_ || !stream) {
    Abandon();
    error = "out of memory";
    return false;
  }
  encoder_->width = width;
  encoder_->height = height;
  // time_base is one frame, so pts counts frames from nextPts_; gop_size keeps key frames at most
  // two seconds apart, for example 20 pictures at 10 frames a second.
  encoder_->time_base = {1, framesPerSecond};
  encoder_->framerate = {framesPerSecond, 1};
  encoder_->pix_fmt = PixelFormatOf(codec, fourCC);
  encoder_->gop_size = 2 * framesPerSecond;
  encoder_->max_b_frames = 0;  // one packet per picture, in order
  encoder_->thread_count = 1;
  if (!IsLosslessAviCodec(fourCC)) {
    // A fixed quality that keeps faces and number plates legible.
    encoder_->flags |= AV_CODEC_FLAG_QSCALE;
    // A fixed quantizer of 3 instead of a bit rate; lossless codecs are left alone.
    encoder_->global_quality = FF_QP2LAMBDA * 3;
  }
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  result = avcodec_open2(encoder_, codec, nullptr);
  if (result >= 0) result = avcodec_parameters_from_context(stream->codecpar, encoder_);
  if (result < 0) {
    error = "the " + std::string(codec->name) + " encoder refused " + std::to_string(width) +
            " x " + std::to_string(height) + ": " + MediaErrorText(result);
    Abandon();
    return false;
  }
  stream->time_base = encoder_->time_base;
  stream->avg_frame_rate = encoder_->framerate;
  // The requested fourCC is written into the file as the stream tag; raw video keeps the muxer's
  // default.
  if (fourCC != 0) stream->codecpar->codec_tag = fourCC;

  picture_->format = encoder_->pix_fmt;
  picture_->width = width;
  picture_->height = height;
  converter_ = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, encoder_->pix_fmt,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
  // The picture buffer is allocated only once a converter exists; without one the failure reads as
  // EINVAL.
  result = converter_ ? av_frame_get_buffer(picture_, 0) : AVERROR(EINVAL);
  if (result >= 0) result = avformat_write_header(output_, nullptr);
  if (result < 0) {
    error = MediaErrorText(result);
    Abandon();
    return false;
  }
  nextPts_ = 0;
  return true;
}

bool AviWriter::Drain(AVFrame* frame, std::string& error) {
  // A null frame flushes the encoder; Finish uses that to get its last packets.
  int result = avcodec_send_frame(encoder_, frame);
  if (result < 0) {
    error = MediaErrorText(result);
    return false;
  }
  AVStream* stream = output_->streams[0];
  while ((result = avcodec_receive_packet(encoder_, packet_)) >= 0) {
    // The muxer may change the stream's time base when the header is written, so timestamps are
    // rescaled from the encoder's.
    av_packet_rescale_ts(packet_, encoder_->time_base, stream->time_base);
    packet_->stream_index = 0;
    result = av_interleaved_write_frame(output_, packet_);
    av_packet_unref(packet_);
    if (result < 0) {
      error = MediaErrorText(result);
      return false;
    }
  }
  // EAGAIN means the encoder wants more input and EOF means a flush is complete; both end the
  // drain normally.
  if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
    error = MediaErrorText(result);
    return false;
  }
  return true;
}

bool AviWriter::Write(const RgbFrame& frame, std::string& error) {
  if (!output_ || frame.width != encoder_->width || frame.height != encoder_->height) {
    error = "picture of the wrong size";
    return false;
  }
  // The encoder may still hold a reference to the last picture's buffer, so it is made writable
  // before being overwritten.
  const int result = av_frame_make_writable(picture_);
  if (result < 0) {
    error = MediaErrorText(result);
    return false;
  }
  const uint8_t* source[1] = {frame.pixels.data()};
  const int stride[1] = {frame.width * 3};
  sws_scale(converter_, source, stride, 0, frame.height, picture_->data, picture_->linesize);
  picture_->pts = nextPts_++;
  return Drain(picture_, error);
}

bool AviWriter::Finish(std::string& error) {
  if (!output_) {
    error = "no file is open";
    return false;
  }
  // The trailer is written only after a successful flush, and a close error is reported only when
  // nothing failed before it.
  bool ok = Drain(nullptr, error);
  if (ok) {
    const int result = av_write_trailer(output_);
    if (result < 0) {
      error = MediaErrorText(result);
      ok = false;
    }
  }
  if (output_->pb) {
    const int closed = CloseFileOutput(output_);
    if (ok && closed < 0) {
      error = MediaErrorText(closed);
      ok = false;
    }
  }
  Abandon();
  return ok;
}

bool VerifyAvi(const std::string& path, uint32_t frames, int width, int height,
               const std::function<bool(uint32_t)>& progress, std::string& error) {
  InitMediaLibrary();
  AVFormatContext* raw = nullptr;
  int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = "cannot open the file again: " + MediaErrorText(result);
    return false;
  }
  // The input is reopened by path, not through the writer's fd, and the deleters release
  // everything on each return.
  std::unique_ptr<AVFormatContext, MediaInputCloser> input(raw);
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    error = "no video in the file";
    return false;
  }
  std::unique_ptr<AVCodecContext, MediaCodecCloser> decoder(avcodec_alloc_context3(codec));
  std::unique_ptr<AVFrame, MediaFrameFreer> picture(av_frame_alloc());
  std::unique_ptr<AVPacket, MediaPacketFreer> packet(av_packet_alloc());
  if (!decoder || !picture || !packet ||
      avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    error = "cannot decode the video";
    return false;
  }
  uint32_t decoded = 0;
  bool stopped = false;
  // Takes every picture the decoder has ready, keeping the size for the message before the frame
  // is released; a false progress answer sets stopped and returns false with error left as it was.
  auto receive = [&]() -> bool {
    while ((result = avcodec_receive_frame(decoder.get(), picture.get())) >= 0) {
      const bool sized = picture->width == width && picture->height == height;
      const bool whole = !(picture->flags & AV_FRAME_FLAG_CORRUPT) && !picture->decode_error_flags;
      const std::string size =
          std::to_string(picture->width) + " x " + std::to_string(picture->height);
      av_frame_unref(picture.get());
      if (!sized || !whole) {
        error = "picture " + std::to_string(decoded) +
                (sized ? " is damaged"
                       : " is " + size + " instead of " + std::to_string(width) + " x " +
                             std::to_string(height));
        return false;
      }
      ++decoded;
      if (progress && !progress(decoded)) {
        stopped = true;
        return false;
      }
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
      error = "picture " + std::to_string(decoded) + " does not decode: " + MediaErrorText(result);
      return false;
    }
    return true;
  };
  while ((result = av_read_frame(input.get(), packet.get())) >= 0) {
    if (packet->stream_index == index) {
      result = avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      if (result < 0) {
        error =
            "picture " + std::to_string(decoded) + " does not decode: " + MediaErrorText(result);
        return false;
      }
      if (!receive()) return false;
    } else {
      av_packet_unref(packet.get());
    }
  }
  if (result != AVERROR_EOF) {
    error = "the file cannot be read to its end: " + MediaErrorText(result);
    return false;
  }
  // A null packet flushes the decoder so that the pictures it still holds are counted.
  avcodec_send_packet(decoder.get(), nullptr);
  if (!receive()) return false;
  if (stopped) return false;
  // Example: frames 300 with 299 decoded fails with "the file holds 299 pictures instead of 300".
  if (decoded != frames) {
    error = "the file holds " + std::to_string(decoded) + " pictures instead of " +
            std::to_string(frames);
    return false;
  }
  return true;
}

}  // namespace orvane
